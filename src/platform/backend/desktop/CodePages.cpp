#include "platform/backend/desktop/CodePages.h"

#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pt::desktop {
namespace {

struct Mapping {
  unsigned long start = 0, end = 0;
  bool candidate = false;  // r-xp and backed by a file
  // A page of its own (a copy made on a write: a relocated text, a debugger's breakpoint) is not
  // the file's any more. Dirty pages of the file itself (one written lately) are the page cache's
  // and come back as they are, so "Private_Dirty" is no sign.
  bool ownPages = false;
  size_t residentKb = 0;
};

// "Rss:      12 kB" -> 12; -1 when the line is another field.
long FieldKb(const char* line, const char* field) {
  const size_t n = std::strlen(field);
  if (std::strncmp(line, field, n) != 0 || line[n] != ':') return -1;
  long kb = 0;
  return std::sscanf(line + n + 1, "%ld", &kb) == 1 ? kb : -1;
}

}  // namespace

size_t CodePages::Release() {
#if defined(__linux__)
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (!f) return 0;
  // Read whole first: advising while the kernel still writes the listing would change it.
  std::vector<Mapping> maps;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long start = 0, end = 0;
    char perms[8] = {};
    int pathAt = 0;
    // A mapping's header starts with its range in lower-case hex; its fields start upper-case.
    if (line[0] >= 'A' && line[0] <= 'Z') {
      if (maps.empty()) continue;
      Mapping& m = maps.back();
      if (long kb = FieldKb(line, "Rss"); kb >= 0) m.residentKb = size_t(kb);
      if (long kb = FieldKb(line, "Anonymous"); kb > 0) m.ownPages = true;
      continue;
    }
    if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3) continue;
    Mapping m;
    m.start = start;
    m.end = end;
    m.candidate = std::strcmp(perms, "r-xp") == 0 && pathAt > 0 && line[pathAt] == '/';
    maps.push_back(m);
  }
  std::fclose(f);
  size_t released = 0;
  for (const Mapping& m : maps) {
    if (!m.candidate || m.ownPages || m.residentKb == 0) continue;
    if (madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED) == 0) released += m.residentKb * 1024;
  }
  return released;
#else
  return 0;
#endif
}

}  // namespace pt::desktop
