/*
 * Runs push messaging on one shared state under a mutex: worker threads and scripts fill queues,
 * and DeliverQueued empties them into handlers at the start of a frame. A dependency check gets
 * its own thread, which calls the handler there or queues the result for the main loop.
 * DefaultInstance brings the service up, which is what lets queued tokens and messages through; on
 * the desktop it also queues a token and can start a watcher that polls through ReadInbox.
 * Handlers run with the mutex free, so a check's handler can bring the service up itself.
 */
#include "platform/push.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/file_text.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/settings.h"

namespace pt {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInboxSetting = "push_inbox";
// A message is a line or two; anything bigger is not one, and is never read whole.
constexpr std::uintmax_t kMaxMessageBytes = 16 * 1024;
// A folder flooded with files is read a little at a time, so the main loop never gets a pile.
constexpr int kMaxMessagesPerRead = 20;
constexpr auto kInboxPeriod = std::chrono::seconds(2);

// The flag is shared with the thread because this entry moves between vectors while the thread
// runs. Raising it is the worker's last step, so a join after that hardly waits.
struct CheckWorker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
};

struct PushState {
  std::mutex mutex;  // over everything below; never held while a handler runs
  bool desktop = false;
  bool watch = true;
  PushStatus scripted{true, ""};
  std::string inbox;  // the desktop's folder, read from the settings on the main loop
  bool up = false;
  std::vector<std::string> tokens;
  std::vector<PushMessage> messages;
  std::vector<std::pair<PushMessaging::CheckDone, PushStatus>> mainDone;
  std::set<std::string> seen;  // inbox files already delivered, in case renaming them fails
  std::vector<CheckWorker> checks;
  std::thread watcher;
  std::condition_variable wake;
  bool stopWatcher = false;

  ~PushState() { StopThreads(); }

  // Checks first: a check's handler may bring the service up and start the watcher.
  void StopThreads() {
    // Workers are moved out under the lock but joined without it, since a worker may need the
    // mutex to queue its result.
    std::vector<CheckWorker> running;
    {
      std::lock_guard<std::mutex> lock(mutex);
      running.swap(checks);
    }
    for (CheckWorker& w : running)
      if (w.thread.joinable()) w.thread.join();
    {
      // Set under the mutex so that it cannot fall between the watcher's test and its wait, where
      // the wake-up would be lost.
      std::lock_guard<std::mutex> lock(mutex);
      stopWatcher = true;
    }
    wake.notify_all();
    if (watcher.joinable()) watcher.join();
    std::lock_guard<std::mutex> lock(mutex);
    stopWatcher = false;
  }
};

PushState& P() {
  static PushState p;
  return p;
}

void EnsureHooked() {
  static const bool hooked = [] {
    Runtime::OnRestart([] { PushMessaging::Reset(); });
    return true;
  }();
  (void)hooked;
}

// What the service needs on the desktop: a folder to watch. Any thread (the folder was read
// from the settings on the main loop).
PushStatus DesktopStatus(const std::string& inbox) {
  if (inbox.empty())
    return {false, "there is no push service on this computer, and the setting " + std::string(kInboxSetting) +
                       " names no folder for local messages"};
  std::error_code ec;
  if (!fs::is_directory(inbox, ec)) return {false, "the folder of the setting " + std::string(kInboxSetting) + " cannot be read"};
  return {true, ""};
}

PushStatus CurrentStatusLocked(const PushState& p) { return p.desktop ? DesktopStatus(p.inbox) : p.scripted; }

std::string MakeToken() {
  std::random_device rd;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[rd() & 15u];
  return token;
}

void WatchInbox() {
  PushState& p = P();
  std::unique_lock<std::mutex> lock(p.mutex);
  while (!p.stopWatcher) {
    // ReadInbox takes this same mutex, which is not recursive, so it must be released first.
    lock.unlock();
    PushMessaging::ReadInbox();
    lock.lock();
    p.wake.wait_for(lock, kInboxPeriod, [&p] { return p.stopWatcher; });
  }
}

void StartCheck(PushMessaging::CheckDone done, bool onMainThread) {
  EnsureHooked();
  PushState& p = P();
  std::lock_guard<std::mutex> lock(p.mutex);
  // Finished workers of earlier checks are let go here, so the list stays short.
  std::erase_if(p.checks, [](CheckWorker& w) {
    if (!w.finished->load()) return false;
    // The flag goes up after the worker's last use of the mutex, so this join cannot wait for the
    // lock held here.
    w.thread.join();
    return true;
  });
  const bool desktop = p.desktop;
  const PushStatus scripted = p.scripted;
  const std::string inbox = p.inbox;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread t([done = std::move(done), onMainThread, desktop, scripted, inbox, finished] {
    const PushStatus status = desktop ? DesktopStatus(inbox) : scripted;
    if (onMainThread) {
      // Queued before the flag is raised, so whoever joins a finished worker finds its result in
      // mainDone.
      std::lock_guard<std::mutex> l(P().mutex);
      P().mainDone.emplace_back(done, status);
    } else if (done) {
      done(status);
    }
    finished->store(true);
  });
  p.checks.push_back({std::move(t), std::move(finished)});
}

}  // namespace

std::string PushStatus::ToString() const { return available ? "available" : "unavailable: " + reason; }

EventOf<std::string>& PushMessaging::TokenReceived() {
  static EventOf<std::string> e;
  return e;
}

EventOf<PushMessage>& PushMessaging::MessageReceived() {
  static EventOf<PushMessage> e;
  return e;
}

void PushMessaging::CheckDependencies(CheckDone done) { StartCheck(std::move(done), false); }
void PushMessaging::CheckDependenciesOnMainThread(CheckDone done) { StartCheck(std::move(done), true); }

// Does nothing once up; after a failed try the status is worked out again, so a later call can
// succeed.
void PushMessaging::DefaultInstance() {
  EnsureHooked();
  PushState& p = P();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.up) return;
  const PushStatus status = CurrentStatusLocked(p);
  if (!status.available) {
    Log::Trace("push: the service stays down: " + status.reason);
    return;
  }
  p.up = true;
  Log::Trace(p.desktop ? "push: the service is up, watching the local inbox" : "push: the service is up");
  if (!p.desktop) return;
  p.tokens.push_back(MakeToken());
  p.stopWatcher = false;
  // Assigning to a std::thread that still owns a thread ends the program, hence the joinable test.
  // The watcher's first step takes the mutex, so it begins reading after this function lets go.
  if (p.watch && !p.watcher.joinable()) p.watcher = std::thread(WatchInbox);
}

bool PushMessaging::isUp() {
  std::lock_guard<std::mutex> lock(P().mutex);
  return P().up;
}

// Locks twice: first to pick the workers to collect, then, after joining them unlocked, to take
// what they queued. A scripted check started earlier thus completes in this call, while a desktop
// check still running waits for a later one.
void PushMessaging::DeliverQueued() {
  PushState& p = P();
  std::vector<CheckWorker> done;
  std::vector<std::pair<CheckDone, PushStatus>> mainDone;
  std::vector<std::string> tokens;
  std::vector<PushMessage> messages;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.checks.empty() && p.mainDone.empty() && (!p.up || (p.tokens.empty() && p.messages.empty()))) return;
    // Scripted checks are waited for, so a run reads the same every time; the desktop's are
    // only collected once they are over.
    for (size_t i = 0; i < p.checks.size();) {
      if (!p.desktop || p.checks[i].finished->load()) {
        done.push_back(std::move(p.checks[i]));
        p.checks.erase(p.checks.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  for (CheckWorker& w : done) w.thread.join();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    mainDone.swap(p.mainDone);
    if (p.up) {
      tokens.swap(p.tokens);
      messages.swap(p.messages);
    }
  }
  for (auto& [fn, status] : mainDone)
    if (fn) fn(status);
  // These lists are local, so a handler may queue more without disturbing the loops; its additions
  // go out on the next call.
  for (const std::string& t : tokens) TokenReceived().Fire(t);
  for (const PushMessage& m : messages) MessageReceived().Fire(m);
}

void PushMessaging::UseDesktopBehaviour(bool watch) {
  Reset();
  PushState& p = P();
  const std::string inbox = Settings::Get(kInboxSetting);
  std::lock_guard<std::mutex> lock(p.mutex);
  p.desktop = true;
  p.watch = watch;
  p.inbox = inbox;
}

void PushMessaging::SetScripted(PushStatus status) {
  PushState& p = P();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.desktop = false;
  p.scripted = std::move(status);
}

void PushMessaging::ScriptToken(std::string token) {
  std::lock_guard<std::mutex> lock(P().mutex);
  P().tokens.push_back(std::move(token));
}

void PushMessaging::ScriptMessage(PushMessage message) {
  std::lock_guard<std::mutex> lock(P().mutex);
  P().messages.push_back(std::move(message));
}

int PushMessaging::ReadInbox() {
  PushState& p = P();
  std::string inbox;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    inbox = p.inbox;
  }
  if (inbox.empty()) return 0;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(inbox, ec), end; !ec && it != end; it.increment(ec)) {
    // Links are not followed: the inbox holds messages, not pointers to other files.
    const fs::file_status st = it->symlink_status(ec);
    // A failed status skips just this entry, because the next increment resets ec. Handled files
    // end in .read and fail the extension test.
    if (ec || !fs::is_regular_file(st) || it->path().extension() != ".json") continue;
    files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  int queued = 0;
  for (const fs::path& file : files) {
    // Counts messages queued, not files opened: 50 valid files give 20, 20 and 10 over three
    // reads. Files beyond the limit are not in `seen` yet, so they stay eligible.
    if (queued == kMaxMessagesPerRead) break;
    const std::string name = file.filename().string();
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      // Inserting the name claims the file, so the watcher and a direct call cannot both deliver
      // it.
      if (!p.seen.insert(name).second) continue;
    }
    PushMessage m;
    bool ok = false;
    std::string text, why;
    if (!detail::ReadText(file.string(), text, &why, kMaxMessageBytes)) {
      Log::Error("push: a file in the local inbox cannot be read (" + why + "); it is set aside");
    } else {
      // With exceptions off, broken JSON yields a discarded value, which is not an object and so
      // is refused below. A missing `text` is accepted and stays empty.
      const auto doc = nlohmann::json::parse(text, nullptr, false);
      if (doc.is_object() && doc.contains("from") && doc["from"].is_string() &&
          (!doc.contains("text") || doc["text"].is_string())) {
        m.from = doc["from"].get<std::string>();
        if (doc.contains("text")) m.text = doc["text"].get<std::string>();
        ok = true;
      } else {
        Log::Trace("push: a file in the local inbox is not a message ({\"from\": text, \"text\": text}); it is set aside");
      }
    }
    // Refused files are renamed too. The suffix goes on a copy of the path, and a failed rename is
    // passed over because `seen` already bars a second delivery.
    fs::rename(file, fs::path(file) += ".read", ec);
    if (!ok) continue;
    std::lock_guard<std::mutex> lock(p.mutex);
    p.messages.push_back(std::move(m));
    ++queued;
  }
  return queued;
}

// Joins the threads before clearing, so they cannot refill the queues; main-loop results still
// waiting are dropped uncalled. A check's handler must not call this, as it would join its own
// thread.
void PushMessaging::Reset() {
  PushState& p = P();
  p.StopThreads();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.up = false;
  p.tokens.clear();
  p.messages.clear();
  p.mainDone.clear();
  p.seen.clear();
}

}  // namespace pt
