/*
 * Opens the first library in a list that loads and keeps its handle for symbol look-ups,
 * collecting the loader's message for each name that fails.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace pt::detail {

bool SharedLibrary::Open(std::initializer_list<const char*> names, std::string& why) {
  if (handle_) return true;
  why.clear();
  for (const char* name : names) {
    // Local: its symbols must not stand in for anyone else's.
    if (void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
      handle_ = h;
      name_ = name;
      return true;
    }
    // Reading the message also clears it, so it is fetched just once per failure.
    const char* error = dlerror();
    if (!why.empty()) why += "; ";
    why += error ? error : name;
  }
  if (why.empty()) why = "no library name was given";
  return false;
}

void* SharedLibrary::Find(const char* symbol) const {
  if (!handle_ || !symbol) return nullptr;
  return dlsym(handle_, symbol);
}

}  // namespace pt::detail
