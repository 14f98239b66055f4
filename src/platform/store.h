#pragma once
// The saved-state store: every bit of the player's progress, as text keys holding either a 32-bit
// integer or a text. Reads come from memory; a write is seen by every later read at once and
// reaches the disk at the end of the frame in one transaction.
#include <string>
#include <string_view>
#include <vector>

namespace pt {

class Store {
 public:
  // The nine operations the game uses. A key holds one kind: reading it as the other kind reads as
  // absent.
  static int GetInt(std::string_view key);               // absent: 0
  static int GetInt(std::string_view key, int fallback);  // absent: fallback
  static void SetInt(std::string_view key, int value);
  static std::string GetString(std::string_view key);     // absent: ""
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();  // write everything out now, synchronously

  // The game's key catalogue fixes the kind of its keys: a stored value of the other kind (a
  // broken or hand-edited save) reads as absent, with an error line naming the key when the save
  // is read, so the key's default applies; the next write stores the right kind.
  static void DeclareInt(std::string_view key);
  static void DeclareText(std::string_view key);

  // Why progress is not being saved right now, for the screen; empty while it is.
  static const std::string& Notice();

  // Every key that holds a value, sorted; for the developer overlay, never for game logic.
  static std::vector<std::string> Keys();

  // --- App and test side; the game never calls these. ---
  // Opens (creating if needed) the database file. Only a file SQLite reports as corrupt or not a
  // database is moved aside as <path>.broken-N, with an error line, and a fresh store starts. A
  // file that cannot be written now (read-only, disk full, busy, I/O errors) stays where it is:
  // its values are read if they can be, the game plays from memory with a Notice(), and the file
  // is tried again every few seconds and on Save(), every change kept for it. A save written by a
  // newer version is read and never written. False whenever the store is not on its file.
  static bool Open(const std::string& path);
  static void OpenInMemory();  // nothing reaches the disk; for tests and as the last resort
  static void Close();         // commits and closes
  static void EndFrame();      // commits the frame's writes, if any, in one transaction
  static bool IsOpen();
  static std::string Path();   // empty when in memory
  static int SchemaVersion();  // the schema of the open file
  // Only one copy of the game uses a save folder at a time: this holds <dir>/pastel-town.lock
  // (an advisory lock the system drops when the process ends, however it ends) for the life of
  // the process. False, with the reason, when another process holds it or it cannot be made.
  static bool LockFolder(const std::string& dir, std::string& why);
  // The default location: $XDG_DATA_HOME/pastel-town/save.db, else ~/.local/share/pastel-town/save.db.
  static std::string DefaultPath();
};

}  // namespace pt
