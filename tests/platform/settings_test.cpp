// Settings files: good keys count, bad ones are named without their value, user files win.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/log.h"
#include "platform/settings.h"

namespace pt {
namespace {

// Settings and the log are global, so each test starts from the content file plus one known key,
// with an empty log.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("pt-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Settings::Clear();
    Settings::Set("base", "from content");  // loads the content file first
    // Cleared last, so that lines logged while loading the content file do not count.
    Log::ClearCaptured();
  }
  void TearDown() override {
    Settings::Clear();
    std::filesystem::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // The stream is a temporary, so the text is flushed and closed before the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  static bool LoggedError(const std::string& part) {
    for (const LogLine& l : Log::Captured())
      if (l.error && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  // Looks at lines of every level, so a value leaked in a plain message is found too.
  static bool Logged(const std::string& part) {
    for (const LogLine& l : Log::Captured())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir;
};

TEST_F(SettingsTest, TheShippedFileHoldsTheAddressesTheShellOpens) {
  for (const char* key : {"app_store_page", "developer_store_page", "privacy_page", "survey_api_key", "survey_user_id"})
    EXPECT_FALSE(Settings::Get(key).empty()) << key;
  EXPECT_EQ(Settings::Get("survey_api_key").size(), 28u);
  EXPECT_EQ(Settings::Get("survey_user_id").size(), 5u);
}

TEST_F(SettingsTest, ALaterFileWinsAndABadValueIsLeftOutWithoutBeingLogged) {
  // Only the number is refused; the two texts beside it in the same file are still taken.
  Settings::LoadFile(Write("a.json", R"({"privacy_page": "https://mine.test/p", "count": 3, "secret": "s3cr3t"})"));
  EXPECT_EQ(Settings::Get("privacy_page"), "https://mine.test/p");
  EXPECT_FALSE(Settings::Has("count"));
  EXPECT_TRUE(LoggedError("setting 'count' is not a text"));
  EXPECT_FALSE(Logged("s3cr3t"));
  EXPECT_FALSE(Logged("mine.test"));
}

TEST_F(SettingsTest, AFileThatIsNotAnObjectChangesNothing) {
  const std::string before = Settings::Get("privacy_page");
  // One text is cut off, the other two are valid JSON of the wrong kind; all must give the same
  // error.
  for (const char* text : {"{\"privacy_page\": ", "[\"privacy_page\"]", "42"}) {
    Log::ClearCaptured();
    Settings::LoadFile(Write("bad.json", text));
    EXPECT_TRUE(LoggedError("settings are not a JSON object")) << text;
    EXPECT_EQ(Settings::Get("privacy_page"), before);
  }
  Settings::LoadFile((dir / "absent.json").string());  // no file is no error
  EXPECT_EQ(Settings::Get("base"), "from content");
}

}  // namespace
}  // namespace pt
