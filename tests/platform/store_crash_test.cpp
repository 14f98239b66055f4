// A process killed at any moment, over and over, on the same save: every frame whose EndFrame()
// returned must survive, no frame may be half there, and the file must never need moving aside.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/store.h"

namespace pt {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 50;

// The child: frame f writes "k<f % 50>" = f, "last" = f and "t" = the text of f, then tells the
// parent f is done. It continues from the last frame on file, so frames run on across kills.
[[noreturn]] void RunFrames(const std::string& path, int doneFd) {
  if (!Store::Open(path)) _exit(2);
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);  // orphan guard
  for (int f = Store::GetInt("last", -1) + 1; std::chrono::steady_clock::now() < stop; ++f) {
    Store::SetInt("k" + std::to_string(f % kKeys), f);
    Store::SetInt("last", f);
    Store::SetString("t", std::to_string(f));
    Store::EndFrame();
    if (write(doneFd, &f, sizeof f) != static_cast<ssize_t>(sizeof f)) _exit(3);
  }
  _exit(0);
}

bool AnyBrokenFile(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(".broken") != std::string::npos) return true;
  }
  return false;
}

TEST(StoreCrash, KilledAtRandomMomentsKeepsEveryFinishedFrame) {
  std::string tmpl = (fs::temp_directory_path() / "pt-store-crash-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string path = (dir / "save.db").string();
  Store::OpenInMemory();  // no connection may cross a fork

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> runMs(5, 50);
  int reported = -1;  // the last frame any child said was done
  int runsWithFrames = 0;
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunFrames(path, fds[1]);
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(runMs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own, status " << status;

    // Whole numbers only: a pipe write this small is atomic.
    int f, before = reported;
    while (read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f)) reported = f;
    close(fds[0]);
    if (reported > before) ++runsWithFrames;

    Log::ClearCaptured();
    ASSERT_TRUE(Store::Open(path));
    for (const LogLine& l : Log::Captured()) EXPECT_FALSE(l.error) << l.text;
    ASSERT_FALSE(AnyBrokenFile(dir));

    const int last = Store::GetInt("last", -1);
    ASSERT_GE(last, reported);
    if (last >= 0) {
      ASSERT_EQ(Store::GetString("t"), std::to_string(last));
    }
    // Every key holds the latest frame up to "last" that wrote it: no frame is half there.
    for (int k = 0; k < kKeys; ++k) {
      const int expected = last - ((last - k) % kKeys + kKeys) % kKeys;
      const std::string key = "k" + std::to_string(k);
      if (expected < 0) {
        ASSERT_FALSE(Store::HasKey(key)) << key;
      } else {
        ASSERT_EQ(Store::GetInt(key, -1), expected) << key;
      }
    }
    reported = last;  // the next child goes on from here
    Store::Close();
    Store::OpenInMemory();
  }
  // Guard against a test that passes because nothing ever ran.
  EXPECT_GT(runsWithFrames, 30);
  EXPECT_GT(reported, 1000);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pt
