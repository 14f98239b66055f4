#pragma once
// Loads the GL driver's libraries on a worker thread while the game reads its first scene, then,
// on an X display, makes the window's GL context there too. Mesa's driver pulls in libLLVM
// (mapping and relocating it was some 40 ms of the window's creation at every start), and making
// the first context sets the driver's screen, threads and compiler up; done here, neither waits
// for the scene, and SDL only opens a plain window for the context to draw into.
//
// Nothing is lost when the guess is wrong: a driver that turns out to be another file is loaded
// by the context as before, one that is the same file (Mesa's drivers are one library under many
// names) is not loaded twice, and a context that cannot be made here, or does not fit the window,
// is made by SDL as before.
#include <memory>

namespace pt::desktop {

class GlxContext;

class DriverPreload {
 public:
  // Starts the worker once per process; later calls do nothing.
  static void Start();
  // Waits for the worker to be done, its letting go of the start's code pages included (see
  // CodePages: nothing else may release them meanwhile).
  static void Finish();
  // Waits for the worker and hands its context over, not current on any thread: once per
  // process, null when it made none (no X display, another video driver, a refusal).
  static std::unique_ptr<GlxContext> TakeContext();
};

}  // namespace pt::desktop
