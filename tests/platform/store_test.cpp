/*
 * Checks the save store against real files: what reads back, what has reached the disk at a given
 * moment, and what happens when the file is damaged, locked, unwritable or from a newer version.
 * StoreFileTest gives each test its own folder, and the parameterised fixtures build on it. Tests
 * plant a file through the store, raw SQL or plain bytes, open it with Store, then compare the
 * values, the files left beside it and the error lines captured by Log. Store and Log are global,
 * so the captured lines are cleared before the step being judged.
 */
#include "platform/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/log.h"
#include "support/FaultVfs.h"

namespace pt {
namespace {

namespace fs = std::filesystem;

// Binary, so files can be compared byte for byte. A file that cannot be opened reads as empty
// text.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Tests often count these lines, so one extra error fails them just as a missing one does.
std::vector<std::string> ErrorLines() {
  std::vector<std::string> out;
  for (const LogLine& l : Log::Captured()) {
    if (l.error) out.push_back(l.text);
  }
  return out;
}

// Runs SQL on a file behind the store's back, to build the files a store meets in the wild.
void Sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  // The message belongs to SQLite and must be copied before it is freed.
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  // Closed before the result is checked, because a failing ASSERT returns at once and would leave
  // the connection open on the file.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string, and it creates a folder no
    // other run has.
    std::string tmpl = (fs::temp_directory_path() / "pt-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "save.db").string();
    Log::ClearCaptured();
  }
  void TearDown() override {
    // Makes the store let go of the file before its folder is deleted.
    Store::OpenInMemory();
    fs::remove_all(dir_);
  }

  // The state on disk right now, as a crash would leave it: the file and its log, copied.
  std::string CrashImage(const std::string& name) {
    // Recent commits may sit only in the write-ahead log, so a copy without it could miss the last
    // frames. copy_file throws when the target exists, so each image needs a name of its own.
    const fs::path copy = dir_ / name;
    fs::copy_file(path_, copy);
    if (fs::exists(path_ + "-wal")) fs::copy_file(path_ + "-wal", copy.string() + "-wal");
    return copy.string();
  }

  fs::path dir_;
  std::string path_;
};

// --- The nine operations, in memory and on a file. ---

class StoreOpsTest : public StoreFileTest, public ::testing::WithParamInterface<bool> {};

// Runs the same writes and checks in memory and on a file, so the two modes cannot drift apart. On
// a file the checks run again after reopening.
TEST_P(StoreOpsTest, OperationsReadBackTheSameBeforeAndAfterReopening) {
  const bool onFile = GetParam();
  if (onFile) {
    ASSERT_TRUE(Store::Open(path_));
  } else {
    Store::OpenInMemory();
  }
  // The length is given because a plain C string would end at the zero byte and leave only "a".
  const std::string nul("a\0b", 3);
  const std::string longText(20000, 'x');

  EXPECT_EQ(Store::GetInt("coins"), 0);
  EXPECT_EQ(Store::GetInt("Spinned", 7), 7);
  EXPECT_EQ(Store::GetString("MyPosition"), "");
  EXPECT_FALSE(Store::HasKey("coins"));

  Store::SetInt("dailyrewards", 0);
  Store::SetString("emptytext", "");
  Store::SetInt("min", INT_MIN);
  Store::SetInt("max", INT_MAX);
  Store::SetInt("kawiibutton", 1);
  Store::SetString("MyPosition", "School");
  Store::SetString("nul", nul);
  Store::SetString("long", longText);
  Store::SetString("ünïcode ключ", "ユニコーン");
  Store::SetString("", "empty key");
  // A key holds one kind at a time: writing text over a number, or a number over text, must
  // replace the old value, not sit beside it.
  Store::SetInt("switched", 5);
  Store::SetString("switched", "now text");
  Store::SetString("back", "was text");
  Store::SetInt("back", 3);
  Store::SetInt("gone", 1);
  Store::DeleteKey("gone");
  // Deleting a key that was never written is allowed and must not log an error.
  Store::DeleteKey("never there");

  const auto check = [&] {
    struct Case {
      const char* key;
      bool present;
      std::optional<int> number;  // nullopt: does not read as an integer
      std::string text;           // what GetString gives
    };
    // "Kawiibutton" was never written and differs from "kawiibutton" only in case, so its absence
    // shows that keys are matched exactly.
    const Case cases[] = {
        {"dailyrewards", true, 0, ""},
        {"emptytext", true, std::nullopt, ""},
        {"min", true, INT_MIN, ""},
        {"max", true, INT_MAX, ""},
        {"kawiibutton", true, 1, ""},
        {"Kawiibutton", false, std::nullopt, ""},
        {"MyPosition", true, std::nullopt, "School"},
        {"nul", true, std::nullopt, nul},
        {"long", true, std::nullopt, longText},
        {"ünïcode ключ", true, std::nullopt, "ユニコーン"},
        {"", true, std::nullopt, "empty key"},
        {"switched", true, std::nullopt, "now text"},
        {"back", true, 3, ""},
        {"gone", false, std::nullopt, ""},
        {"never there", false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key);
      EXPECT_EQ(Store::HasKey(c.key), c.present);
      // No case stores -77, so getting it back means the key gave no integer. A zero default alone
      // could not tell a stored 0 from a missing key.
      EXPECT_EQ(Store::GetInt(c.key, -77), c.number.value_or(-77));
      EXPECT_EQ(Store::GetInt(c.key), c.number.value_or(0));
      EXPECT_EQ(Store::GetString(c.key), c.text);
    }
  };
  check();
  if (onFile) {
    // Closing and opening again makes the second check read what the file holds rather than what
    // memory kept.
    Store::Close();
    EXPECT_FALSE(Store::IsOpen());
    ASSERT_TRUE(Store::Open(path_));
    SCOPED_TRACE("after reopening");
    check();
  }

  Store::DeleteAll();
  EXPECT_FALSE(Store::HasKey("dailyrewards"));
  EXPECT_FALSE(Store::HasKey(""));
  EXPECT_EQ(Store::GetString("MyPosition"), "");
  EXPECT_TRUE(ErrorLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Store, StoreOpsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnFile" : "InMemory"; });

// --- What reaches the disk, and when. ---

// Keys of no fixed kind ("rank" changes kind below); the game's own keys have one (SavedKeys).
TEST_F(StoreFileTest, EndFrameAloneMakesTheFramesWritesDurable) {
  ASSERT_TRUE(Store::Open(path_));
  Store::SetInt("coins", 200);
  Store::SetInt("rank", 1);
  Store::SetString("daily", "638000000000000000");
  // Neither Save nor Close follows: the crash image taken below must find these frames on disk
  // through EndFrame alone.
  Store::EndFrame();

  // One frame that erases everything and then writes again: only the new writes survive.
  Store::DeleteAll();
  Store::SetInt("coins", 5);
  Store::SetInt("coins", 6);  // last write wins
  Store::SetString("rank", "text now");
  Store::SetInt("temp", 1);
  // Written and deleted within one frame, so it must not show up in the file at all.
  Store::DeleteKey("temp");
  Store::EndFrame();
  const std::string afterFrame = CrashImage("frame.db");

  Store::SetInt("coins", 999);  // not yet at the end of a frame
  // Taken before any other Open, because opening another path closes this store and would commit
  // the 999 first.
  const std::string midFrame = CrashImage("midframe.db");

  ASSERT_TRUE(Store::Open(afterFrame));
  EXPECT_EQ(Store::GetInt("coins"), 6);
  EXPECT_EQ(Store::GetString("rank"), "text now");
  EXPECT_FALSE(Store::HasKey("daily"));
  EXPECT_FALSE(Store::HasKey("temp"));

  ASSERT_TRUE(Store::Open(midFrame));
  // The write from the unfinished frame is missing, and the last finished frame is whole.
  EXPECT_EQ(Store::GetInt("coins"), 6);

  // The original was closed by the Open above; closing commits the pending write.
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_EQ(Store::GetInt("coins"), 999);
  EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(StoreFileTest, DeleteAllReachesTheFile) {
  ASSERT_TRUE(Store::Open(path_));
  for (int i = 0; i < 100; ++i) Store::SetInt("item" + std::to_string(i), i);
  // Saved first so that the hundred rows really are in the file; otherwise DeleteAll could pass by
  // only dropping pending writes.
  Store::Save();
  Store::DeleteAll();
  Store::Save();
  Store::Close();
  ASSERT_TRUE(Store::Open(path_));
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(Store::HasKey("item" + std::to_string(i))) << i;
}

// Random operations against a plain map, with commits, crash images and reopenings in between:
// whatever mix of writes, kind changes and deletions a frame holds, the file ends up agreeing.
TEST_F(StoreFileTest, RandomOperationsPersistLikeAPlainMap) {
  using Value = std::variant<int, std::string>;
  // What the store should hold after each step. An absent key is absent here too, which keeps it
  // apart from a stored 0 or empty text.
  std::map<std::string, Value> model;
  // Keys of no fixed kind: the game's own keys keep theirs (SavedKeys), and these change kind.
  const std::vector<std::string> keys = {"gems", "Gems", "rank", "d1", "d7", "", "Spot", "x y"};
  // A fixed seed, so a failing step number can be reached again.
  std::mt19937 rng(20260101);
  // Gives 0 to n - 1; the cast keeps the remainder unsigned.
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  ASSERT_TRUE(Store::Open(path_));
  const auto agree = [&](const char* when, int step) {
    for (const std::string& k : keys) {
      SCOPED_TRACE(std::string(when) + " at step " + std::to_string(step) + ", key \"" + k + "\"");
      const auto it = model.find(k);
      ASSERT_EQ(Store::HasKey(k), it != model.end());
      // At most one of the two pointers is set: the one for the kind the key holds now. Reading
      // the other kind must give the default.
      const int* n = it == model.end() ? nullptr : std::get_if<int>(&it->second);
      const std::string* t = it == model.end() ? nullptr : std::get_if<std::string>(&it->second);
      // The loop stores only -2 to 2, so this default cannot be mistaken for a stored number.
      ASSERT_EQ(Store::GetInt(k, INT_MIN + 1), n ? *n : INT_MIN + 1);
      ASSERT_EQ(Store::GetString(k), t ? *t : "");
    }
  };
  int images = 0;
  for (int step = 0; step < 3000; ++step) {
    const std::string& k = keys[pick(static_cast<int>(keys.size()))];
    // Out of 100: 35 write a number, 25 a text, 15 delete a key, 2 delete all, 16 end a frame, 2
    // save, 3 check a crash image and 2 reopen. Several writes thus usually gather in one frame.
    const int op = pick(100);
    if (op < 35) {
      const int v = pick(5) - 2;  // few values, so rewriting the same value happens often
      Store::SetInt(k, v);
      model[k] = v;
    } else if (op < 60) {
      // Half are empty, the rest "t0" to "t2", so the same text is often written twice.
      const std::string v = pick(2) ? "" : "t" + std::to_string(pick(3));
      Store::SetString(k, v);
      model[k] = v;
    } else if (op < 75) {
      Store::DeleteKey(k);
      model.erase(k);
    } else if (op < 77) {
      Store::DeleteAll();
      model.clear();
    } else if (op < 93) {
      Store::EndFrame();
    } else if (op < 95) {
      Store::Save();
    } else if (op < 98) {
      // The model already holds the writes of the open frame, so the frame has to end before the
      // image can agree with it.
      Store::EndFrame();
      const std::string image = CrashImage("image" + std::to_string(images++) + ".db");
      ASSERT_TRUE(Store::Open(image));
      agree("crash image", step);
      // Goes back to the real save; the image was only opened to be compared, and later steps must
      // not write to it.
      ASSERT_TRUE(Store::Open(path_));
    } else {
      Store::Close();
      ASSERT_TRUE(Store::Open(path_));
    }
    agree("live", step);
  }
  Store::Close();
  ASSERT_TRUE(Store::Open(path_));
  agree("final reopen", -1);
  EXPECT_TRUE(ErrorLines().empty());
}

// --- Opening. ---

TEST_F(StoreFileTest, OpenCreatesFoldersAndReportsWhereItIs) {
  // In memory there is no file, so the store reports itself closed, with no path and version 0,
  // though it still takes values.
  Store::OpenInMemory();
  EXPECT_FALSE(Store::IsOpen());
  EXPECT_EQ(Store::Path(), "");
  EXPECT_EQ(Store::SchemaVersion(), 0);

  const std::string nested = (dir_ / "a" / "b" / "save.db").string();
  // Neither "a" nor "b" exists yet, so Open has to make both.
  ASSERT_TRUE(Store::Open(nested));
  EXPECT_TRUE(Store::IsOpen());
  EXPECT_EQ(Store::Path(), nested);
  EXPECT_EQ(Store::SchemaVersion(), 1);
  Store::SetInt("coins", 10);
  Store::Close();

  // After closing the store still answers, but nothing more reaches the file.
  EXPECT_EQ(Store::GetInt("coins"), 10);
  Store::SetInt("coins", 11);
  EXPECT_EQ(Store::GetInt("coins"), 11);
  // Opening reads the file again: the 11 written after Close lived only in memory, and the saved
  // 10 is back.
  ASSERT_TRUE(Store::Open(nested));
  EXPECT_EQ(Store::GetInt("coins"), 10);
  EXPECT_TRUE(ErrorLines().empty());
}

// SQLite takes a file of no bytes as an empty database, so it must be filled in place and not
// moved aside as broken.
TEST_F(StoreFileTest, EmptyFileIsAFreshStore) {
  WriteFile(path_, "");
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_EQ(Store::SchemaVersion(), 1);
  EXPECT_TRUE(ErrorLines().empty());
  EXPECT_FALSE(fs::exists(path_ + ".broken-1"));
}

// One kind of damage: make builds it at the given path, and reason must appear in the single error
// line that Open logs.
struct BrokenCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* reason;  // part of the error line
};

// GoogleTest finds this by its name and uses it to print the case name in place of the raw bytes
// of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class StoreBrokenTest : public StoreFileTest, public ::testing::WithParamInterface<BrokenCase> {};

// The same seed gives the same bytes, so a test can call this again to compare instead of keeping
// a copy.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// A real save with enough text to span many pages.
void MakeSave(const std::string& path) {
  ASSERT_TRUE(Store::Open(path));
  // About 60,000 bytes of text in all. Each value is one repeated letter by index, so key1 is 300
  // times 'b', which a later test checks.
  for (int i = 0; i < 200; ++i) Store::SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
  Store::Close();
  // A closed store still answers from memory, so this drops the values; what is read later must
  // come from the file.
  Store::OpenInMemory();
}

const BrokenCase kBrokenCases[] = {
    {"TruncatedToHalf",
     [](const std::string& p) {
       MakeSave(p);
       fs::resize_file(p, fs::file_size(p) / 2);
     },
     ""},
    {"TruncatedMidPage",
     [](const std::string& p) {
       MakeSave(p);
       fs::resize_file(p, 1000);
     },
     ""},
    {"PageOverwritten",
     [](const std::string& p) {
       MakeSave(p);
       // Opened for reading and writing, which keeps the rest of the file; opening it for writing
       // alone would empty it.
       std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
       // Damages bytes 12488 to 13087, well past the header, so the file keeps its size and still
       // begins like a database.
       f.seekp(3 * 4096 + 200);
       f << RandomBytes(600, 6);
     },
     ""},
    {"RandomBytes", [](const std::string& p) { WriteFile(p, RandomBytes(8192, 7)); }, "not a database"},
    {"ShortRandomBytes", [](const std::string& p) { WriteFile(p, RandomBytes(37, 8)); }, "not a database"},
    {"TextFile", [](const std::string& p) { WriteFile(p, "coins=200\nlevel=3\n"); }, "not a database"},
    {"SomeOtherDatabase", [](const std::string& p) { Sql(p, "CREATE TABLE notes(body TEXT);"); }, "not a save"},
    {"UnexpectedLayout",
     [](const std::string& p) { Sql(p, "CREATE TABLE entries(key TEXT, value BLOB); PRAGMA user_version=1;"); },
     "unexpected schema"},
};

// Each kind of damage is met twice at the same path, so the second file must become ".broken-2"
// and leave the first alone.
TEST_P(StoreBrokenTest, IsMovedAsideAndAFreshStoreStarts) {
  const BrokenCase& c = GetParam();
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE("round " + std::to_string(n));
    c.make(path_);
    // Read before Open, since Open moves the file away; the moved one must match it byte for byte.
    const std::string original = ReadFile(path_);
    Log::ClearCaptured();

    ASSERT_TRUE(Store::Open(path_));
    const std::string aside = path_ + ".broken-" + std::to_string(n);
    const std::vector<std::string> errors = ErrorLines();
    // Exactly one line, which names the save, where it went and why, so a player's file can be
    // found again.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path_), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(aside), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    EXPECT_EQ(ReadFile(aside), original);

    // The fresh store is empty and keeps what it is given.
    EXPECT_FALSE(Store::HasKey("key1"));
    EXPECT_EQ(Store::SchemaVersion(), 1);
    Store::SetInt("coins", 200 + n);
    Store::Close();
    ASSERT_TRUE(Store::Open(path_));
    EXPECT_EQ(Store::GetInt("coins"), 200 + n);
    Store::Close();
    // Removes the good save, so that the next round's damage starts from no file and not from this
    // round's values.
    fs::remove(path_);
  }
  // Two damaged files, two moved: the good saves opened in between must not have been set aside.
  EXPECT_FALSE(fs::exists(path_ + ".broken-3"));
}

INSTANTIATE_TEST_SUITE_P(Store, StoreBrokenTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(StoreFileTest, BrokenFileTakesItsLogAlongAndSkipsTakenNumbers) {
  // Number 1 is already taken, so the store must go on to 2 and leave this file as it is.
  WriteFile(path_ + ".broken-1", "someone's earlier broken save");
  WriteFile(path_, "not a database at all, but long enough to have a header of sorts......................");
  // A log left behind would lie beside the fresh save under the name SQLite looks for, so it has
  // to move with its file.
  WriteFile(path_ + "-wal", RandomBytes(5000, 9));
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_EQ(ReadFile(path_ + ".broken-1"), "someone's earlier broken save");
  EXPECT_TRUE(fs::exists(path_ + ".broken-2"));
  EXPECT_EQ(ReadFile(path_ + ".broken-2-wal"), RandomBytes(5000, 9));
  Store::SetInt("coins", 1);
  Store::Close();
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_EQ(Store::GetInt("coins"), 1);
}

TEST_F(StoreFileTest, NoPlaceForAFileRunsInMemory) {
  // A plain file stands where the folder should be, so neither the folder nor the save can be
  // made.
  WriteFile(dir_ / "blocker", "a file where a folder should be");
  const std::string path = (dir_ / "blocker" / "save.db").string();
  EXPECT_FALSE(Store::Open(path));
  EXPECT_FALSE(Store::IsOpen());
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("memory"), std::string::npos) << errors[0];
  // Open returned false, yet the store must go on working from memory, and ending a frame or
  // saving must do no harm.
  Store::SetInt("coins", 3);
  Store::EndFrame();
  Store::Save();
  EXPECT_EQ(Store::GetInt("coins"), 3);

  Log::ClearCaptured();
  EXPECT_FALSE(Store::Open(""));
  EXPECT_EQ(ErrorLines().size(), 1u);
}

TEST_F(StoreFileTest, FileHeldByAnotherProcessIsLeftAlone) {
  MakeSave(path_);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  // A second connection holds the exclusive lock, as another running game would. The store then
  // cannot read the file, which must not be taken for damage.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_FALSE(Store::Open(path_));
  // The lock is released before the checks, so a failing ASSERT leaves no connection open, and the
  // second Open can succeed.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("in use"), std::string::npos) << errors[0];
  EXPECT_FALSE(fs::exists(path_ + ".broken-1"));
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_EQ(Store::GetString("key1"), std::string(300, 'b'));
}

TEST_F(StoreFileTest, RowsThisBuildCannotReadAreAbsentButStayUntilOverwritten) {
  ASSERT_TRUE(Store::Open(path_));
  Store::Close();
  // The second column is the kind, where 0 is an integer. 4294967296 is 2 to the 32nd and would
  // turn into 0 if cut to 32 bits; -2147483649 is one below the smallest int. Kind 7 is one the
  // store does not know.
  Sql(path_,
      "INSERT INTO entries VALUES('big', 0, 4294967296, NULL);"
      "INSERT INTO entries VALUES('odd', 7, 1, NULL);"
      "INSERT INTO entries VALUES('keep', 0, -5, NULL);"
      "INSERT INTO entries VALUES('alsobig', 0, -2147483649, NULL);");
  Log::ClearCaptured();
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_FALSE(fs::exists(path_ + ".broken-1"));
  EXPECT_EQ(Store::GetInt("keep"), -5);
  EXPECT_FALSE(Store::HasKey("big"));
  // The given default comes back, not a shortened form of the stored number.
  EXPECT_EQ(Store::GetInt("big", 1), 1);
  EXPECT_FALSE(Store::HasKey("odd"));
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 3u);
  // Looks for each key in all the lines, so the order in which rows are reported does not matter.
  for (const char* key : {"\"big\"", "\"odd\"", "\"alsobig\""}) {
    bool named = false;
    for (const std::string& e : errors) named = named || e.find(key) != std::string::npos;
    EXPECT_TRUE(named) << key;
  }

  Store::SetInt("big", 4);
  // The key already reads as absent, yet deleting it must still remove the row from the file.
  Store::DeleteKey("odd");
  Store::Close();
  Log::ClearCaptured();
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_EQ(Store::GetInt("big"), 4);
  EXPECT_FALSE(Store::HasKey("odd"));
  ASSERT_EQ(ErrorLines().size(), 1u);  // only "alsobig" is left to complain about
}

// --- Files that are good but cannot be written now, and saves of a newer version. ---

// A good save that is read-only, on a full disk or failing reads is never moved aside: the game
// plays from memory with a notice, keeps every change, and writes them once the file is back.
TEST_F(StoreFileTest, AGoodSaveThatCannotBeWrittenStaysAndGetsTheChangesLater) {
  using Fault = test::FaultVfs::Fault;
  struct Case {
    const char* name;
    Fault fault;
    bool valuesShown;  // whether the values can still be read meanwhile
  };
  for (const Case& c : {Case{"read-only", Fault::ReadOnly, true}, Case{"disk full", Fault::Full, true},
                        Case{"read errors", Fault::ReadError, false}}) {
    SCOPED_TRACE(c.name);
    // Each fault starts with an empty folder, so files left by the case before cannot hide or
    // cause a failure.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(Store::Open(path_));
    Store::SetInt("coins", 250);
    Store::SetString("MyPosition", "School");
    Store::Close();
    // Set up only after the good save is written and closed, so the fault meets a file that is
    // whole. It goes away at the end of each pass.
    test::FaultVfs vfs;
    vfs.Set(c.fault);
    Log::ClearCaptured();
    Store::Open(path_);
    EXPECT_FALSE(fs::exists(path_ + ".broken-1"));
    if (c.valuesShown) {
      EXPECT_EQ(Store::GetInt("coins"), 250);
    }
    // Written while the file cannot take it, so the store has to hold it until the fault is over.
    Store::SetInt("level", 3);
    Store::EndFrame();
    EXPECT_FALSE(Store::Notice().empty()) << "the screen says progress is not saved";
    EXPECT_FALSE(ErrorLines().empty());

    vfs.Set(Fault::None);
    // No Open is called here: the store must find its way back to the file from within EndFrame,
    // and has 300 frames to do it.
    for (int i = 0; i < 300; ++i) Store::EndFrame();
    EXPECT_TRUE(Store::IsOpen());
    EXPECT_EQ(Store::Notice(), "");
    Store::Close();
    // Drops everything held in memory, so the values below can only come from the file.
    Store::OpenInMemory();
    ASSERT_TRUE(Store::Open(path_));
    // Holds for read errors too, where the old value could not be seen while level was being set:
    // the late write must add to the save, not replace it.
    EXPECT_EQ(Store::GetInt("coins"), 250);
    EXPECT_EQ(Store::GetString("MyPosition"), "School");
    EXPECT_EQ(Store::GetInt("level"), 3);
    Store::Close();
  }
}

// Going back one version must not lose the progress: the newer save is read and left as it is.
TEST_F(StoreFileTest, ASaveOfANewerVersionIsReadAndNeverWritten) {
  ASSERT_TRUE(Store::Open(path_));
  Store::SetInt("coins", 700);
  Store::Close();
  // This store writes version 1, so 2 marks the file as one from a later version.
  Sql(path_, "PRAGMA user_version=2;");
  const std::string before = ReadFile(path_);
  Log::ClearCaptured();
  // False means that nothing will be saved, not that nothing was read: the coins are still there.
  EXPECT_FALSE(Store::Open(path_));
  EXPECT_FALSE(fs::exists(path_ + ".broken-1"));
  EXPECT_EQ(Store::GetInt("coins"), 700);
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("newer version"), std::string::npos) << errors[0];
  EXPECT_NE(Store::Notice().find("newer version"), std::string::npos);
  // Tries every way a change could reach the file: many frames, in case of a later retry, then
  // Save, then Close.
  Store::SetInt("coins", 1);
  for (int i = 0; i < 400; ++i) Store::EndFrame();
  Store::Save();
  Store::Close();
  EXPECT_EQ(ReadFile(path_), before);
}

// The game declares its keys' kinds; a value of the other kind reads as absent, so the key's
// default applies, and the next write stores the right kind.
TEST_F(StoreFileTest, AValueOfTheWrongKindReadsAsAbsentUntilWritten) {
  Store::DeclareInt("wk_level");
  Store::DeclareText("wk_place");
  ASSERT_TRUE(Store::Open(path_));
  // The store takes the wrong kind and writes it out; the declared kind is applied when the file
  // is read again.
  Store::SetString("wk_level", "abc");
  Store::SetInt("wk_place", 5);
  Store::SetString("wk_free", "any kind");  // undeclared keys take either
  Store::Close();
  Log::ClearCaptured();
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_FALSE(Store::HasKey("wk_level"));
  EXPECT_EQ(Store::GetInt("wk_level", 1), 1);
  EXPECT_FALSE(Store::HasKey("wk_place"));
  EXPECT_TRUE(Store::HasKey("wk_free"));
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 2u);
  // Unlike the test of unreadable rows, this one relies on the order of the lines, with wk_level
  // first.
  EXPECT_NE(errors[0].find("\"wk_level\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("\"wk_place\""), std::string::npos) << errors[1];
  // A write of the right kind replaces the bad row, so the next Open has one complaint fewer.
  Store::SetInt("wk_level", 1);
  Store::Close();
  Log::ClearCaptured();
  ASSERT_TRUE(Store::Open(path_));
  EXPECT_EQ(Store::GetInt("wk_level"), 1);
  EXPECT_TRUE(Store::HasKey("wk_level"));
  EXPECT_EQ(ErrorLines().size(), 1u) << "only wk_place is left to complain about";
}

// XDG_DATA_HOME counts only when it is set, not empty and an absolute path; otherwise the folder
// under HOME is used.
TEST(StoreDefaultPath, FollowsTheDataHomeRules) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/home", "/home/kid", "/data/home/pastel-town/save.db"},
      {nullptr, "/home/kid", "/home/kid/.local/share/pastel-town/save.db"},
      {"", "/home/kid", "/home/kid/.local/share/pastel-town/save.db"},
      {"relative/dir", "/home/kid", "/home/kid/.local/share/pastel-town/save.db"},
  };
  // Copies the value, because the pointer from getenv may no longer hold once setenv changes the
  // variable. nullopt keeps unset apart from set but empty.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const std::optional<std::string> xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  for (const Case& c : cases) {
    if (c.xdg) {
      setenv("XDG_DATA_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    setenv("HOME", c.home, 1);
    EXPECT_EQ(Store::DefaultPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  // The environment belongs to the whole process, so tests that run later must find it as it was,
  // with unset variables unset again.
  const auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) {
      setenv(name, v->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
}  // namespace pt
