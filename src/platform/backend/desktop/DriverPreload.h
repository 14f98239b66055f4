#pragma once
// Loads the GL driver's libraries on a worker thread while the game reads its first scene. Mesa's
// driver pulls in libLLVM, and mapping and relocating it was some 40 ms of the window's creation
// at every start; the context made later finds the libraries loaded and only sets them up.
//
// Nothing is lost when the guess is wrong: a driver that turns out to be another file is loaded
// by the context as before, and one that is the same file (Mesa's drivers are one library under
// many names) is not loaded twice.
namespace pt::desktop {

class DriverPreload {
 public:
  // Starts the worker once per process; later calls do nothing.
  static void Start();
  // Waits for the worker (the window's context would wait on the loader's lock anyway).
  static void Finish();
};

}  // namespace pt::desktop
