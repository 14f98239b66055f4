#pragma once
// Linked programs kept between runs as the driver's own binaries (GL_ARB_get_program_binary), so
// that a start links its programs without compiling GLSL: under Mesa, the first compile of a
// process sets up the GLSL built-ins, some 10 ms of the first frame on a software rasteriser
// however warm the driver's own shader cache is. A binary is only a cache: one the driver refuses
// (it was updated since; Mesa's software driver also refuses binaries made on another set of
// processors, as under taskset) or a file that does not check out is built from source again and
// written anew. Needs a current GL context.
#include <cstdint>
#include <string>

namespace pt::desktop {

class ProgramCache {
 public:
  // Where the binaries are kept; empty (the default) keeps none.
  static void SetFolder(std::string folder);
  static const std::string& folder();
  // A player's cache folder: $XDG_CACHE_HOME/pastel-town, else ~/.cache/pastel-town; empty when
  // neither is known.
  static std::string DefaultFolder();

  // A program's name in the cache: its sources and the driver that builds them.
  static std::string Key(const char* vertexSource, const char* fragmentSource);
  // A new program linked from the binary kept under `key`; 0 when there is none or it does not
  // link (`name` is the program's, for the log).
  static uint32_t Load(const std::string& key, const char* name);
  // Keeps the binary of `program`, linked from source, under `key`.
  static void Store(const std::string& key, const char* name, uint32_t program);
};

}  // namespace pt::desktop
