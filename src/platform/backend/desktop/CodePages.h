#pragma once
// Lets go of the library code pages that only the start touched.
//
// Loading the GL driver runs libLLVM's static constructors, which touch pages all over its 100 MiB
// of code, and the kernel maps 64 KiB around every page touched; building the first frame's shader
// variants touches more. Those pages stay in the process's resident set although nothing runs
// them again until the next shader is built. Releasing them drops only this process's mapping of
// clean code: the pages stay in the page cache, and whatever runs again is mapped back from there
// on its first use (a minor fault, no disk read).
#include <cstddef>

namespace pt::desktop {

class CodePages {
 public:
  // Releases every private, read-only, executable file mapping that holds no page of its own (a
  // debugger's breakpoint, a relocated text); returns the resident bytes let go. Does nothing
  // where /proc/self/pagemap cannot be read. Not while another thread loads or unloads a library:
  // a range read from the listing could be another mapping by the time it is advised.
  static size_t Release();
};

}  // namespace pt::desktop
