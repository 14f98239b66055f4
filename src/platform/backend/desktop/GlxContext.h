#pragma once
// An OpenGL 3.3 core context on an X display, made on its own connection before the window it
// will draw into exists. Making a context is most of a window's start under a software driver
// (setting the driver's screen up, its threads, its compiler); made this way it is done on a
// worker while SDL connects and opens the window, and SDL's own way, which first makes a
// throwaway context to read GLX's extensions, is skipped.
//
// The context draws into windows of its config's visual (`visualId`), which the window's maker
// is to use; `Attach` refuses (false, no X error) a window that came out otherwise, so that its
// caller can fall back to a context of its own.
#include <memory>
#include <string>

namespace pt::desktop {

class GlxContext {
 public:
  ~GlxContext();
  GlxContext(const GlxContext&) = delete;
  GlxContext& operator=(const GlxContext&) = delete;

  // Opens the display DISPLAY names and makes the context, current on this thread (on a pixel of
  // its own) until `Release`. Null, with the reason in `why`, when there is no X display, no
  // config with depth and stencil of the display's default depth, or no GL 3.3 core.
  static std::unique_ptr<GlxContext> Create(std::string* why);

  // Not current on this thread any more, so that another thread can attach it.
  void Release();
  // Current on this thread, drawing into the X window `window` (an XID). False when the window
  // is not of the context's visual or the display refuses.
  bool Attach(unsigned long window);
  // Current on this thread again, on the window it was attached to.
  void MakeCurrent();
  void Swap();
  // 1 vsync, -1 adaptive, 0 off; false when the display cannot do that interval.
  bool SetSwapInterval(int interval);
  unsigned long visualId() const;

 private:
  struct Impl;
  explicit GlxContext(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d_;
};

}  // namespace pt::desktop
