#pragma once
// A system library opened when it is first needed instead of at start-up, for the loaders in
// src/platform; not for game code. Libraries most sessions never use (the speech synthesiser,
// the SVG rasteriser with its text and graphics stack) cost start-up time and resident memory
// when linked, because the loader maps and relocates them and everything they pull in.
#include <initializer_list>
#include <string>

namespace pt::detail {

class SharedLibrary {
 public:
  // Never closed: a library's own threads and exit handlers may still run after we let go.
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Tries the names in order (sonames such as "libespeak-ng.so.1"); false with `why` when none
  // opens. Names are the program's own constants, never taken from content or input.
  bool Open(std::initializer_list<const char*> names, std::string& why);
  bool isOpen() const { return handle_ != nullptr; }
  const std::string& name() const { return name_; }

  // The address of `symbol`, from the library or the ones it pulled in; null when missing.
  void* Find(const char* symbol) const;
  // Fills `fn` with the function's address; false when it is missing.
  template <typename Fn>
  bool Bind(Fn*& fn, const char* symbol) const {
    fn = reinterpret_cast<Fn*>(Find(symbol));
    return fn != nullptr;
  }

 private:
  void* handle_ = nullptr;
  std::string name_;
};

}  // namespace pt::detail
