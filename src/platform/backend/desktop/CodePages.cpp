#include "platform/backend/desktop/CodePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pt::desktop {

#if defined(__linux__)
namespace {

// One entry of /proc/self/pagemap per virtual page.
constexpr uint64_t kPresent = uint64_t(1) << 63;
constexpr uint64_t kSwapped = uint64_t(1) << 62;
constexpr uint64_t kFilePage = uint64_t(1) << 61;  // or shared anonymous memory

struct Range {
  unsigned long start = 0, end = 0;
};

// Private, read-only, executable mappings of a file, from the listing that walks no page: the
// detailed one (smaps) counts every page of every mapping, heap and driver buffers included, and
// reading it cost a start 10 ms or more per release.
std::vector<Range> CodeMappings() {
  std::vector<Range> code;
  FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return code;
  char line[4096];
  bool lineStart = true;
  while (std::fgets(line, sizeof line, f)) {
    const bool whole = std::strchr(line, '\n') != nullptr;
    const bool header = lineStart;
    lineStart = whole;
    if (!header) continue;  // the tail of a path longer than the buffer
    unsigned long start = 0, end = 0;
    char perms[8] = {};
    int pathAt = 0;
    if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3) continue;
    if (std::strcmp(perms, "r-xp") == 0 && pathAt > 0 && line[pathAt] == '/') code.push_back({start, end});
  }
  std::fclose(f);
  return code;
}

}  // namespace
#endif

size_t CodePages::Release() {
#if defined(__linux__)
  const std::vector<Range> code = CodeMappings();
  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return 0;
  const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  std::vector<uint64_t> entries(8192);
  size_t released = 0;
  for (const Range& r : code) {
    // A page of its own (a copy made on a write: a relocated text, a debugger's breakpoint) is
    // not the file's any more, and advising the mapping would throw it back to the file's bytes.
    size_t resident = 0;
    bool ownPages = false;
    for (unsigned long at = r.start; at < r.end && !ownPages;) {
      const size_t want = std::min<size_t>(entries.size(), (r.end - at) / page);
      const ssize_t got = pread(pagemap, entries.data(), want * sizeof(uint64_t), off_t(at / page * sizeof(uint64_t)));
      if (got < ssize_t(sizeof(uint64_t))) {
        ownPages = true;  // unreadable: left as it is
        break;
      }
      const size_t n = size_t(got) / sizeof(uint64_t);
      for (size_t i = 0; i < n; ++i) {
        const uint64_t e = entries[i];
        if ((e & kSwapped) || ((e & kPresent) && !(e & kFilePage))) {
          ownPages = true;
          break;
        }
        if (e & kPresent) ++resident;
      }
      at += n * page;
    }
    if (ownPages || resident == 0) continue;
    if (madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0) released += resident * page;
  }
  close(pagemap);
  return released;
#else
  return 0;
#endif
}

}  // namespace pt::desktop
