// The push service: where its checks complete, what the desktop's local inbox delivers and what
// it sets aside, and how outside text is made fit for the log.
#include "platform/push.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/settings.h"
#include "support/TempFolder.h"

namespace pt {
namespace {

// PushMessaging, Settings and Log keep their state in statics, so nothing a test changes goes away
// with its fixture object. Handlers are registered with the fixture's address as their owner,
// which lets TearDown remove them without knowing which test added them.
class PushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PushMessaging::SetScripted({true, ""});
    PushMessaging::Reset();
    Log::ClearCaptured();
  }
  // The handlers capture locals of the test body by reference, and those locals are gone by now.
  // They are removed first, so that nothing done afterwards can reach them.
  void TearDown() override {
    PushMessaging::TokenReceived().RemoveObject(this);
    PushMessaging::MessageReceived().RemoveObject(this);
    PushMessaging::SetScripted({true, ""});
    PushMessaging::Reset();
    Settings::Clear();
  }
  // Binary mode keeps the bytes as given. The temporary stream closes at the end of the statement,
  // so the file is complete when the call returns.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(PushTest, TheFirstCheckEndsOnAWorkerAndTheSecondOnTheMainLoop) {
  const std::thread::id main = std::this_thread::get_id();
  std::thread::id first, second;
  bool secondDone = false;
  // The worker writes `first` without a lock. The test may read it only after DeliverQueued below
  // has waited for the check.
  PushMessaging::CheckDependencies([&first](const PushStatus& s) {
    EXPECT_TRUE(s.available);
    first = std::this_thread::get_id();
    PushMessaging::DefaultInstance();  // what the game does there: only the service
  });
  PushMessaging::CheckDependenciesOnMainThread([&](const PushStatus&) {
    second = std::this_thread::get_id();
    secondDone = true;
  });
  PushMessaging::DeliverQueued();  // waits for the scripted checks, then hands out the second
  EXPECT_TRUE(secondDone);
  // A default thread id stands for no thread. Without this line, a callback that never ran would
  // still pass the comparison with `main`.
  EXPECT_NE(first, std::thread::id());
  EXPECT_NE(first, main) << "the first completion comes from a worker";
  EXPECT_EQ(second, main) << "the second is delivered on the main loop";
  EXPECT_TRUE(PushMessaging::isUp());
}

TEST_F(PushTest, TheDesktopWithoutAnInboxSaysPlainlyThatThereIsNoService) {
  Settings::Set("push_inbox", "");
  PushMessaging::UseDesktopBehaviour();
  PushStatus got;
  PushMessaging::CheckDependencies([&got](const PushStatus& s) { got = s; });
  // `got` is filled in on the worker, so it may be read only once that worker has been joined.
  PushMessaging::Reset();  // joins the check's worker
  EXPECT_FALSE(got.available);
  EXPECT_NE(got.ToString().find("unavailable: there is no push service on this computer"), std::string::npos)
      << got.ToString();
  // Asking for the instance after a failed check must not bring the service up.
  PushMessaging::DefaultInstance();
  EXPECT_FALSE(PushMessaging::isUp());
}

// Files in the inbox are untrusted: only a small JSON message counts, links are not followed, and
// each is delivered once. The token is made for the run and never logged.
TEST_F(PushTest, TheLocalInboxDeliversEachMessageOnceAndSetsTheRestAside) {
  test::TempFolder inbox("pt-push-inbox");
  ASSERT_TRUE(inbox.ok());
  Write(inbox / "a.json", R"({"from": "Pastel Town team", "text": "A new dress is in the shop!"})");
  Write(inbox / "b.json", R"(["not", "a", "message"])");
  // Well formed apart from its length of more than 20000 bytes, so size is the only reason to set
  // it aside.
  Write(inbox / "c.json", R"({"from": ")" + std::string(20000, 'x') + R"("})");
  Write(inbox / "d.txt", R"({"from": "not a json file name"})");
  // The doubled backslash puts the JSON escape \n into the file rather than a raw line break. The
  // file therefore parses, and the sender's name holds a real line break afterwards.
  Write(inbox / "f.json", "{\"from\": \"line\\nbreak\"}");
  // The target is a message that gets accepted, so following the link would give three deliveries
  // instead of two.
  std::filesystem::create_symlink(inbox / "a.json", inbox / "e.json");
  Settings::Set("push_inbox", inbox.path().string());
  PushMessaging::UseDesktopBehaviour(false);
  PushMessaging::DefaultInstance();
  ASSERT_TRUE(PushMessaging::isUp());
  std::vector<std::string> tokens;
  std::vector<PushMessage> messages;
  // The handlers are added after the service is already up, and the token must still reach them.
  PushMessaging::TokenReceived().Add(this, [&tokens](const std::string& t) { tokens.push_back(t); });
  PushMessaging::MessageReceived().Add(this, [&messages](const PushMessage& m) { messages.push_back(m); });
  const int first = PushMessaging::ReadInbox();
  const int again = PushMessaging::ReadInbox();
  PushMessaging::DeliverQueued();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(again, 0) << "each file once";
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].size(), 32u);
  EXPECT_EQ(tokens[0].find_first_not_of("0123456789abcdef"), std::string::npos);
  std::vector<std::string> from;
  for (const PushMessage& m : messages) from.push_back(m.from);
  // A folder is listed in no fixed order, so the names are sorted before comparing. Capital 'P'
  // sorts before small 'l'.
  std::sort(from.begin(), from.end());
  ASSERT_EQ(from.size(), 2u) << "a.json and f.json; not the list, the huge one, the .txt or the link";
  EXPECT_EQ(from[0], "Pastel Town team");
  EXPECT_EQ(from[1], "line\nbreak") << "handed over as it came; the log is where it is made printable";
  // Handled files are renamed with ".read", which keeps the second ReadInbox from taking them
  // again. The oversized c.json is renamed too, while d.txt keeps its name.
  EXPECT_TRUE(std::filesystem::exists(inbox / "a.json.read"));
  EXPECT_TRUE(std::filesystem::exists(inbox / "c.json.read"));
  EXPECT_TRUE(std::filesystem::exists(inbox / "d.txt"));
  for (const LogLine& l : Log::Captured()) EXPECT_EQ(l.text.find(tokens[0]), std::string::npos) << l.text;
}

TEST(LogPrintableTest, OutsideTextBecomesOnePrintableLineOfAtMost200Characters) {
  const std::string a250(250, 'a');
  std::string hearts;
  for (int i = 0; i < 250; ++i) hearts += "\xE2\x99\xA5";  // U+2665, three bytes each
  std::string hearts197;
  for (int i = 0; i < 197; ++i) hearts197 += "\xE2\x99\xA5";
  const struct {
    std::string in, out;
    const char* why;
  } cases[] = {
      {"Pastel Town team", "Pastel Town team", "plain text stays"},
      {"two\nlines\r\n", "two lines  ", "line breaks become spaces"},
      {"tab\there", "tab here", "a tab too"},
      {"\x1b[31mred\x1b[0m", " [31mred [0m", "terminal escapes lose their escape"},
      {"del\x7f", "del ", "DEL"},
      {"next\xC2\x85line", "next line", "the C1 next-line mark"},
      {"\xE2\x80\xAE" "evil", " evil", "a right-to-left override"},
      {"sep\xE2\x80\xA8x", "sep x", "the line separator"},
      {"caf\xC3\xA9 \xF0\x9F\x90\xB1", "caf\xC3\xA9 \xF0\x9F\x90\xB1", "accents and a cat stay"},
      {"bad\xFF\xC3", "bad??", "bytes that are not UTF-8"},
      {"\xC0\xAF", "??", "an overlong slash"},
      {"\xED\xA0\x80", "???", "a surrogate"},
      {std::string(200, 'b'), std::string(200, 'b'), "exactly 200 stays"},
      {a250, std::string(197, 'a') + "...", "longer is cut to 200 with dots"},
      {hearts, hearts197 + "...", "counted in characters, not bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(Log::Printable(c.in), c.out) << c.why;
}

TEST(EventOfTest, AHandlerRemovedWhileTheListFiresIsNotCalled) {
  // Firing "x" runs the first handler, which removes the second, and then the third, so the trace
  // is "xx" and the counter stays 0.
  EventOf<std::string> e;
  std::string trace;
  int second = 0;
  e.Add(&trace, [&](const std::string& s) {
    trace += s;
    e.RemoveObject(&second);  // its owner went away during the first handler
  });
  e.Add(&second, [&](const std::string&) { ++second; });
  e.Add(&trace, [&](const std::string& s) { trace += s; });
  e.Fire("x");
  EXPECT_EQ(trace, "xx");
  EXPECT_EQ(second, 0);
  // Only the third handler goes. Firing "y" then adds one letter for "xxy"; removing both would
  // leave "xx", and removing neither would give "xxyy".
  e.Remove(&trace);  // the last registration of that owner
  e.Fire("y");
  EXPECT_EQ(trace, "xxy");
}

}  // namespace
}  // namespace pt
