#pragma once
// A SQLite file system for tests that fails the way disks do: it wraps the default one and, while
// a fault is set, opens files read-only, refuses writes as a full disk, or fails reads. Tests run
// as root, for whom file permissions never fail, so this is how a store meets such files.
#include <sqlite3.h>

#include <map>
#include <memory>

namespace pt::test {

class FaultVfs {
 public:
  enum class Fault { None, ReadOnly, Full, ReadError };

  // Installs itself as the default file system for as long as it lives.
  FaultVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "pt-fault";
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    // Room after the real file for the methods it came with.
    vfs_.szOsFile = real_->szOsFile + static_cast<int>(sizeof(void*));
    sqlite3_vfs_register(&vfs_, 1);
    current_ = this;
  }
  ~FaultVfs() {
    sqlite3_vfs_unregister(&vfs_);
    current_ = nullptr;
  }
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  void Set(Fault f) { fault_ = f; }

 private:
  static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FaultVfs& self = *static_cast<FaultVfs*>(vfs->pAppData);
    if (self.fault_ == Fault::ReadOnly && (flags & SQLITE_OPEN_MAIN_DB))
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = self.real_->xOpen(self.real_, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !file->pMethods) return rc;
    // Files of different kinds come with different tables; each gets a copy differing in two.
    const sqlite3_io_methods* real = file->pMethods;
    RealOf(file) = real;
    auto& wrapped = self.wrapped_[real];
    if (!wrapped) {
      wrapped = std::make_unique<sqlite3_io_methods>(*real);
      wrapped->xWrite = &Write;
      wrapped->xRead = &Read;
    }
    file->pMethods = wrapped.get();
    return rc;
  }
  static const sqlite3_io_methods*& RealOf(sqlite3_file* f) {
    return *reinterpret_cast<const sqlite3_io_methods**>(reinterpret_cast<char*>(f) + current_->real_->szOsFile);
  }
  static int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (current_->fault_ == Fault::Full) return SQLITE_FULL;
    return RealOf(f)->xWrite(f, data, n, at);
  }
  static int Read(sqlite3_file* f, void* data, int n, sqlite3_int64 at) {
    if (current_->fault_ == Fault::ReadError) return SQLITE_IOERR_READ;
    return RealOf(f)->xRead(f, data, n, at);
  }

  static inline FaultVfs* current_ = nullptr;
  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>> wrapped_;
  Fault fault_ = Fault::None;
};

}  // namespace pt::test
