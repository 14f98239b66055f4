#include "platform/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/log.h"

namespace pt {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;

// The kind column holds these numbers; kNone never reaches the file, it marks a key deleted in
// memory whose row still has to go at the next commit.
enum class Kind : int { kNone = -1, kInt = 0, kText = 1 };

struct Entry {
  Kind kind = Kind::kNone;
  int number = 0;
  std::string text;
  bool dirty = false;
};

struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
using Node = Map::value_type;

struct Statements {
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;
};

struct StoreState {
  Map values;
  // Nodes changed since the last commit. Map nodes keep their address through rehashing, so
  // plain pointers are safe until the node is erased.
  std::vector<Node*> dirty;
  bool wipe = false;  // DeleteAll since the last commit
  sqlite3* db = nullptr;
  Statements st;
  std::string path;
  int schema = 0;
  bool unsynced = false;  // commits not yet forced to the disk (see Save)
  bool failing = false;   // the last commit failed; report a failure run once, not every frame
  // A save that exists but cannot be written now (read-only, disk full, busy, I/O errors) is left
  // where it is: the game plays from memory, keeps every change pending and tries to reach the
  // file again every kRetryFrames frames and on every Save().
  std::string waitingFor;
  bool newer = false;  // written by a newer version: never written by this one
  int retryIn = 0;
  std::string notice;  // for the screen: why progress is not being saved; empty while it is
};

constexpr int kRetryFrames = 300;  // five seconds at 60 frames a second

// Keys whose kind the game fixes; kept apart from the values so erasing the store keeps them.
std::unordered_map<std::string, Kind, KeyHash, std::equal_to<>>& Declared() {
  static std::unordered_map<std::string, Kind, KeyHash, std::equal_to<>> declared;
  return declared;
}

const char* KindWord(Kind k) { return k == Kind::kInt ? "a whole number" : "a text"; }

// A value whose kind differs from the key's declared one reads as absent.
bool WrongKind(std::string_view key, Kind kind) {
  const auto& declared = Declared();
  const auto it = declared.find(key);
  return it != declared.end() && it->second != kind;
}

StoreState& S() {
  static StoreState s;
  return s;
}

void ResetMemory() {
  StoreState& s = S();
  s.values.clear();
  s.dirty.clear();
  s.wipe = false;
}

// --- SQLite helpers. ---

bool IsBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Runs a prepared statement that returns no rows and readies it for the next use.
bool Step(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE;
}

// First column of the first row as text; rows may be absent (empty result).
int QueryText(sqlite3* db, const char* sql, std::string& out) {
  out.clear();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (text) out.assign(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc;
}

int QueryInt(sqlite3* db, const char* sql, int64_t& out) {
  std::string text;
  const int rc = QueryText(db, sql, text);
  out = text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
  return rc;
}

void Finalize(Statements& st) {
  for (sqlite3_stmt* stmt : {st.begin, st.commit, st.rollback, st.upsert, st.erase, st.eraseAll}) {
    sqlite3_finalize(stmt);
  }
  st = {};
}

bool Prepare(sqlite3* db, Statements& st) {
  const auto prep = [db](const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
  };
  return prep("BEGIN IMMEDIATE", &st.begin) && prep("COMMIT", &st.commit) &&
         prep("ROLLBACK", &st.rollback) &&
         prep("INSERT OR REPLACE INTO entries(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4)",
              &st.upsert) &&
         prep("DELETE FROM entries WHERE key = ?1", &st.erase) &&
         prep("DELETE FROM entries", &st.eraseAll);
}

// --- Opening. ---

// Only a file SQLite calls corrupt or not a database (ours or anyone's) is broken and moved aside.
// Anything else — read-only, disk full, busy, I/O errors, no permission — says nothing about the
// file, which may be a perfectly good save: it stays where it is.
enum class OpenResult { kOk, kBroken, kNewer, kUnavailable };

OpenResult Classify(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? OpenResult::kBroken : OpenResult::kUnavailable;
}

// What the screen says while nothing is saved; short, for a grown-up to act on.
std::string NoticeFor(int code) {
  switch (code & 0xff) {
    case SQLITE_READONLY: return "the save file is read-only";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "the save is in use by another program";
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return "the save folder cannot be written";
    default: return "the disk cannot be read or written";
  }
}

// The only layout this build reads. Anything else in a version-1 file means it is not ours.
bool HasExpectedLayout(sqlite3* db) {
  struct Column {
    const char* name;
    const char* type;
    int pk;
  };
  static const Column kColumns[] = {
      {"key", "TEXT", 1}, {"kind", "INTEGER", 0}, {"int_value", "INTEGER", 0}, {"text_value", "TEXT", 0}};
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, upper(type), pk FROM pragma_table_info('entries') ORDER BY cid",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    return false;
  }
  size_t n = 0;
  bool ok = true;
  while (ok && sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    ok = n < std::size(kColumns) && name && type && kColumns[n].name == std::string_view(name) &&
         kColumns[n].type == std::string_view(type) && sqlite3_column_int(stmt, 2) == kColumns[n].pk;
    ++n;
  }
  sqlite3_finalize(stmt);
  return ok && n == std::size(kColumns);
}

// Reads every row into memory. A row this build cannot take (an integer outside 32 bits, an
// unknown kind) reads as absent and stays untouched in the file until its key is written.
bool LoadRows(sqlite3* db, const std::string& path, Map& values, std::string& why) {
  int64_t rows = 0;
  QueryInt(db, "SELECT count(*) FROM entries", rows);
  values.reserve(static_cast<size_t>(rows));
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM entries", -1, &stmt, nullptr) !=
      SQLITE_OK) {
    why = sqlite3_errmsg(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!keyText) continue;  // the primary key of a WITHOUT ROWID table is never null
    std::string key(keyText, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    const int64_t kind = sqlite3_column_int64(stmt, 1);
    Entry entry;
    if (kind == static_cast<int>(Kind::kInt) && sqlite3_column_type(stmt, 2) == SQLITE_INTEGER) {
      const int64_t v = sqlite3_column_int64(stmt, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        Log::Error("Store: " + path + ": key \"" + key + "\" holds " + std::to_string(v) +
                   ", outside the 32-bit range; it reads as absent");
        continue;
      }
      entry.kind = Kind::kInt;
      entry.number = static_cast<int>(v);
    } else if (kind == static_cast<int>(Kind::kText) && sqlite3_column_type(stmt, 3) != SQLITE_NULL) {
      entry.kind = Kind::kText;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
      entry.text.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 3)));
    } else {
      Log::Error("Store: " + path + ": key \"" + key + "\" holds a value of unknown kind " +
                 std::to_string(kind) + "; it reads as absent");
      continue;
    }
    // Kept in memory as it is (the row stays until the key is written), but read as absent so
    // the key's default applies: "level" as text "abc" must not read as level 0.
    if (WrongKind(key, entry.kind)) {
      Log::Error("Store: " + path + ": key \"" + key + "\" holds " + KindWord(entry.kind) + " where the game keeps " +
                 KindWord(entry.kind == Kind::kInt ? Kind::kText : Kind::kInt) +
                 "; it reads as absent until it is written again");
    }
    values.emplace(std::move(key), std::move(entry));
  }
  if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

// Opens path, checks it from end to end, creates the schema in an empty file and loads every
// value. On success the connection and values are installed in the state.
OpenResult TryOpen(const std::string& path, std::string& why, int& code, Map& values) {
  sqlite3* db = nullptr;
  Statements st;
  OpenResult result = OpenResult::kBroken;
  // No mutex: the store lives on the main loop alone, and the locking was a noticeable share of
  // every commit.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  const auto fail = [&](int rc, std::string reason) {
    why = std::move(reason);
    code = rc;
    result = Classify(rc);
    return false;
  };
  const auto ok = [&]() -> bool {
    if (rc != SQLITE_OK) return fail(rc, db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_extended_result_codes(db, 1);
    // Another copy of the game holding the write lock gets a moment to finish its commit.
    sqlite3_busy_timeout(db, 1000);
    if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");

    // Checked before anything writes to the file, so a damaged file is moved aside as it was.
    // Closing would otherwise checkpoint and delete its log: the one place a damaged save may
    // still hold the player's last frames.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    std::string text;
    rc = QueryText(db, "PRAGMA integrity_check", text);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    if (text != "ok") {
      // The report runs over several lines; one line of it names the damage well enough.
      for (char& c : text) c = c == '\n' ? ' ' : c;
      if (text.size() > 200) text.resize(200);
      return fail(SQLITE_CORRUPT, "integrity check failed: " + text);
    }

    int64_t version = 0, objects = 0;
    if ((rc = QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK) {
      return fail(rc, sqlite3_errmsg(db));
    }
    const bool fresh = version == 0 && objects == 0;
    if (version == 0 && objects > 0) return fail(SQLITE_NOTADB, "a database of something else, not a save");
    if (version > kSchemaVersion) {
      fail(SQLITE_OK, "it was written by a newer version of the game (schema " + std::to_string(version) +
                          ", this one reads " + std::to_string(kSchemaVersion) + ")");
      result = OpenResult::kNewer;
      return false;
    }
    if (!fresh && (version != kSchemaVersion || !HasExpectedLayout(db))) {
      return fail(SQLITE_NOTADB, "unexpected schema (version " + std::to_string(version) + ")");
    }

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    rc = QueryText(db, "PRAGMA journal_mode=WAL", text);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    if (text != "wal") {
      Log::Error("Store: " + path + ": write-ahead log unavailable here (journal mode \"" + text +
                 "\"); saving still works, more slowly");
    }
    // In WAL mode NORMAL writes each commit to the log before COMMIT returns but leaves the fsync
    // to checkpoints: a killed process loses nothing that committed and the file never corrupts;
    // only a power cut can undo the frames since the last checkpoint, and even then the file stays
    // whole. FULL would fsync every frame that wrote a key. Save() forces its data to the disk on
    // top (see there).
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    if (fresh) {
      rc = sqlite3_exec(db,
                        "BEGIN IMMEDIATE;"
                        "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                        "int_value INTEGER, text_value TEXT) WITHOUT ROWID;"
                        "PRAGMA user_version=1;"
                        "COMMIT;",
                        nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    }
    if (!LoadRows(db, path, values, why)) return fail(sqlite3_errcode(db), why);
    if (!Prepare(db, st)) return fail(sqlite3_errcode(db), sqlite3_errmsg(db));
    return true;
  }();
  if (!ok) {
    values.clear();
    if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    Finalize(st);
    sqlite3_close(db);
    return result;
  }
  StoreState& s = S();
  s.db = db;
  s.st = st;
  s.path = path;
  s.schema = kSchemaVersion;
  s.unsynced = false;
  s.failing = false;
  return OpenResult::kOk;
}

// The values of a save that cannot be opened for writing, read without changing a byte of it,
// so the player keeps their progress on screen. Quietly empty when even that fails.
void ReadValuesOnly(const std::string& path, Map& values) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
      HasExpectedLayout(db)) {
    std::string why;
    if (!LoadRows(db, path, values, why)) values.clear();
  }
  sqlite3_close(db);
}

// Runs from memory, every change kept pending for the file that cannot be written now.
void WaitFor(const std::string& path, bool newer, int code) {
  StoreState& s = S();
  s.waitingFor = path;
  s.newer = newer;
  s.retryIn = kRetryFrames;
  s.notice = "Progress is not being saved: " +
             (newer ? std::string("this save is from a newer version of the game") : NoticeFor(code));
}

// Back on the file: its rows, with every change made meanwhile on top, the changes still pending.
bool Reconnect() {
  StoreState& s = S();
  s.retryIn = kRetryFrames;
  Map fileValues;
  std::string why;
  int code = SQLITE_OK;
  if (TryOpen(s.waitingFor, why, code, fileValues) != OpenResult::kOk) return false;
  Map merged = s.wipe ? Map{} : std::move(fileValues);
  for (auto& [key, entry] : s.values)
    if (entry.dirty) merged[key] = entry;
  s.values = std::move(merged);
  s.dirty.clear();
  for (Node& node : s.values)
    if (node.second.dirty) s.dirty.push_back(&node);
  Log::Trace("Store: " + s.waitingFor + " can be written again; saving from now on");
  s.waitingFor.clear();
  s.notice.clear();
  return true;
}

// Companions go with the file under the same suffixes, so the moved file still opens with its
// log, and a stale log never gets replayed into the fresh file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool MoveAside(const std::string& path, std::string& aside, std::string& why) {
  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = path + ".broken-" + std::to_string(n);
    bool taken = Exists(candidate);
    for (const char* suffix : kCompanions) taken = taken || Exists(candidate + suffix);
    if (taken) continue;
    std::error_code ec;
    fs::rename(path, candidate, ec);
    if (ec) {
      why = ec.message();
      return false;
    }
    aside = candidate;
    for (const char* suffix : kCompanions) {
      if (!Exists(path + suffix)) continue;
      fs::rename(path + suffix, candidate + suffix, ec);
      if (ec) {
        why = "moved the file but not its " + std::string(suffix) + " companion: " + ec.message();
        return false;
      }
    }
    return true;
  }
  why = "no free name";
  return false;
}

// --- Committing. ---

bool WriteRow(const Node& node) {
  const Statements& st = S().st;
  const std::string& key = node.first;
  const Entry& e = node.second;
  if (e.kind == Kind::kNone) {
    sqlite3_bind_text(st.erase, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return Step(st.erase);
  }
  sqlite3_bind_text(st.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(st.upsert, 2, static_cast<int>(e.kind));
  if (e.kind == Kind::kInt) {
    sqlite3_bind_int(st.upsert, 3, e.number);
    sqlite3_bind_null(st.upsert, 4);
  } else {
    sqlite3_bind_null(st.upsert, 3);
    sqlite3_bind_text(st.upsert, 4, e.text.data(), static_cast<int>(e.text.size()), SQLITE_STATIC);
  }
  return Step(st.upsert);
}

// Writes every pending change in one transaction. On failure nothing is lost from memory: the
// changes stay pending and the next commit tries again.
bool Commit() {
  StoreState& s = S();
  if (!s.db || (s.dirty.empty() && !s.wipe)) return true;
  bool ok = Step(s.st.begin);
  if (ok && s.wipe) ok = Step(s.st.eraseAll);
  for (size_t i = 0; ok && i < s.dirty.size(); ++i) ok = WriteRow(*s.dirty[i]);
  if (ok) ok = Step(s.st.commit);
  if (!ok) {
    const std::string why = sqlite3_errmsg(s.db);
    if (!sqlite3_get_autocommit(s.db)) Step(s.st.rollback);
    if (!s.failing) {
      Log::Error("Store: could not save " + std::to_string(s.dirty.size() + (s.wipe ? 1 : 0)) + " change(s) to " +
                 s.path + ": " + why + "; keeping them to try again");
    }
    s.failing = true;
    s.notice = "Progress is not being saved: " + NoticeFor(sqlite3_extended_errcode(s.db));
    return false;
  }
  if (s.failing) Log::Trace("Store: saving to " + s.path + " works again");
  s.failing = false;
  s.notice.clear();
  for (Node* node : s.dirty) {
    node->second.dirty = false;
    if (node->second.kind == Kind::kNone) s.values.erase(s.values.find(node->first));
  }
  s.dirty.clear();
  s.wipe = false;
  s.unsynced = true;
  return true;
}

// --- Writes in memory. ---

Node& Slot(std::string_view key) {
  Map& values = S().values;
  auto it = values.find(key);
  if (it == values.end()) it = values.emplace(std::string(key), Entry{}).first;
  return *it;
}

// Changes are tracked while a file is open, and while one is waited for.
bool Tracking() { return S().db || !S().waitingFor.empty(); }

void MarkDirty(Node& node) {
  StoreState& s = S();
  if (!Tracking() || node.second.dirty) return;
  node.second.dirty = true;
  s.dirty.push_back(&node);
}

const Entry* Find(std::string_view key) {
  const Map& values = S().values;
  const auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}

}  // namespace

int Store::GetInt(std::string_view key) { return GetInt(key, 0); }

int Store::GetInt(std::string_view key, int fallback) {
  const Entry* e = Find(key);
  return e && e->kind == Kind::kInt ? e->number : fallback;
}

void Store::SetInt(std::string_view key, int value) {
  Node& node = Slot(key);
  Entry& e = node.second;
  // A node that is not dirty mirrors its row, so rewriting the same value costs no commit.
  if (e.kind == Kind::kInt && e.number == value) return;
  e.kind = Kind::kInt;
  e.number = value;
  e.text.clear();
  MarkDirty(node);
}

std::string Store::GetString(std::string_view key) {
  const Entry* e = Find(key);
  return e && e->kind == Kind::kText ? e->text : std::string();
}

void Store::SetString(std::string_view key, std::string_view value) {
  Node& node = Slot(key);
  Entry& e = node.second;
  if (e.kind == Kind::kText && e.text == value) return;
  e.kind = Kind::kText;
  e.number = 0;
  e.text.assign(value);
  MarkDirty(node);
}

bool Store::HasKey(std::string_view key) {
  const Entry* e = Find(key);
  return e && e->kind != Kind::kNone && !WrongKind(key, e->kind);
}

void Store::DeclareInt(std::string_view key) { Declared()[std::string(key)] = Kind::kInt; }
void Store::DeclareText(std::string_view key) { Declared()[std::string(key)] = Kind::kText; }

const std::string& Store::Notice() { return S().notice; }

void Store::DeleteKey(std::string_view key) {
  StoreState& s = S();
  if (!Tracking()) {
    const auto it = s.values.find(key);
    if (it != s.values.end()) s.values.erase(it);
    return;
  }
  // Deleted even when absent in memory: the file may hold a row that did not load.
  Node& node = Slot(key);
  node.second.kind = Kind::kNone;
  node.second.number = 0;
  node.second.text.clear();
  MarkDirty(node);
}

void Store::DeleteAll() {
  ResetMemory();
  S().wipe = Tracking();
}

void Store::Save() {
  StoreState& s = S();
  if (!s.db && !s.waitingFor.empty() && !s.newer) Reconnect();
  if (!Commit() || !s.db || !s.unsynced) return;
  // The explicit flush (the item shop after a purchase) is the one place that must survive a
  // power cut too: a checkpoint fsyncs the log and then the database file.
  const int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    s.unsynced = false;
  } else {
    Log::Error("Store: could not flush " + s.path + " to the disk: " + sqlite3_errmsg(s.db));
  }
}

void Store::EndFrame() {
  StoreState& s = S();
  if (!s.db && !s.waitingFor.empty() && !s.newer && --s.retryIn <= 0) Reconnect();
  Commit();
}

std::vector<std::string> Store::Keys() {
  std::vector<std::string> keys;
  for (const Node& node : S().values)
    if (node.second.kind != Kind::kNone) keys.push_back(node.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool Store::Open(const std::string& path) {
  Close();
  ResetMemory();
  if (path.empty()) {
    Log::Error("Store: no save file given; progress is kept in memory only");
    return false;
  }
  std::error_code ec;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) {
    Log::Error("Store: cannot create the folder " + parent.string() + ": " + ec.message() +
               "; progress is kept in memory only");
    return false;
  }
  std::string why;
  int code = SQLITE_OK;
  Map values;
  OpenResult result = TryOpen(path, why, code, values);
  if (result == OpenResult::kOk) {
    S().values = std::move(values);
    return true;
  }
  if (result == OpenResult::kNewer) {
    // Going back a version must not lose the progress: the file is read, never written.
    ReadValuesOnly(path, S().values);
    WaitFor(path, true, code);
    Log::Error("Store: " + path + " is left as it is: " + why + "; playing from memory, nothing is saved");
    return false;
  }
  if (result == OpenResult::kUnavailable) {
    ReadValuesOnly(path, S().values);
    WaitFor(path, false, code);
    const std::string what = IsBusy(code) ? " is in use by another process" : " cannot be written now";
    Log::Error("Store: " + path + what + " (" + why + "); it is left where it is, the game plays from memory and tries again");
    return false;
  }
  std::string aside, moveWhy;
  if (!MoveAside(path, aside, moveWhy)) {
    Log::Error("Store: " + path + " cannot be read (" + why + ") and cannot be moved aside (" + moveWhy +
               "); progress is kept in memory only");
    return false;
  }
  Log::Error("Store: " + path + " cannot be read (" + why + "); moved it to " + aside + " and started afresh");
  result = TryOpen(path, why, code, values);
  if (result == OpenResult::kOk) {
    S().values = std::move(values);
    return true;
  }
  WaitFor(path, false, code);
  Log::Error("Store: cannot create a fresh save at " + path + " (" + why + "); playing from memory and trying again");
  return false;
}

void Store::OpenInMemory() {
  Close();
  ResetMemory();
}

void Store::Close() {
  StoreState& s = S();
  if (!s.db && !s.waitingFor.empty()) {
    if (!s.newer && !Reconnect() && !s.dirty.empty())
      Log::Error("Store: closing with " + std::to_string(s.dirty.size()) + " change(s) that never reached " +
                 s.waitingFor);
  }
  s.waitingFor.clear();
  s.newer = false;
  s.notice.clear();
  if (!s.db) {
    for (Node* node : s.dirty) node->second.dirty = false;
    s.dirty.clear();
    s.wipe = false;
    return;
  }
  if (!Commit()) {
    Log::Error("Store: closing " + s.path + " with " + std::to_string(s.dirty.size()) + " unsaved change(s)");
  }
  // The values stay readable in memory; what is still pending goes nowhere now.
  for (Node* node : s.dirty) {
    node->second.dirty = false;
    if (node->second.kind == Kind::kNone) s.values.erase(s.values.find(node->first));
  }
  s.dirty.clear();
  s.wipe = false;
  Finalize(s.st);
  if (sqlite3_close(s.db) != SQLITE_OK) Log::Error("Store: closing " + s.path + ": " + sqlite3_errmsg(s.db));
  s.db = nullptr;
  s.path.clear();
  s.schema = 0;
  s.unsynced = false;
}

bool Store::IsOpen() { return S().db != nullptr; }

std::string Store::Path() { return S().path; }

int Store::SchemaVersion() { return S().schema; }

bool Store::LockFolder(const std::string& dir, std::string& why) {
  // Held until the process ends; a folder locked once stays locked by us.
  static std::unordered_map<std::string, int> held;
  const std::string file = (fs::path(dir) / "pastel-town.lock").string();
  if (held.count(file)) return true;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot make the lock file " + file + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    why = err == EWOULDBLOCK ? "another copy of the game is already using the save folder " + dir +
                                   "; close it first (only one copy at a time keeps the save whole)"
                             : "cannot lock " + file + ": " + std::strerror(err);
    return false;
  }
  held.emplace(file, fd);
  return true;
}

std::string Store::DefaultPath() {
  // Relative XDG paths are invalid by the XDG rules and are ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/pastel-town/save.db";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  return home + "/.local/share/pastel-town/save.db";
}

}  // namespace pt
