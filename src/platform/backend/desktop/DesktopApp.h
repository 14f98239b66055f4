#pragma once
// The game in a window: the SDL2 window with its GL context, the playing scene drawn by its main
// camera and light with the UI over it, device input, sound, the rewarded-video panel, the
// developer overlay (F1), fullscreen (F11) and the app's life: losing focus or minimising pauses
// the game and writes the store out, and so does quitting.
//
// main() has run Runtime::Init before Run and runs Runtime::Shutdown after it. Tests and
// benchmarks drive the loop themselves: Open, Step until it says stop, Close.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pt {
class RenderTexture;
}

namespace pt::desktop {

class Audio;
class DesktopInput;
class DevOverlay;
class Window;

struct DesktopOptions {
  std::string firstScene;
  int width = 1280, height = 720;  // window size in screen points
  bool fullscreen = false;
  int frames = -1;          // stop after this many frames; -1: until the window closes
  std::string screenshot;   // when stopping, the last frame as a PNG here
  // Beyond the command line: tests and benchmarks.
  bool vsync = true;
  bool drawUi = true;       // false: the 3D view alone (to tell the UI's pixels apart)
  float frameSeconds = 0;   // > 0: every frame advances exactly this much game time
  bool hidden = false;
};

class DesktopApp {
 public:
  // Opens the window, plays until it closes (or `frames` have run) and closes it. 0 when the
  // game ran, 1 when there was no window, no GL 3.3 or the first scene did not load.
  static int Run(const DesktopOptions& options);

  DesktopApp();
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  bool Open(const DesktopOptions& options);  // false with an error line
  // One turn of the loop: events, a game frame (unless paused), drawing, pacing. False once it
  // should stop: the window closed, the game quit, or the frame count is reached.
  bool Step();
  void Close();  // writes the store out; idempotent
  bool isOpen() const;

  // Draws the current state now and reads it back (top-down RGBA rows, drawable pixels).
  bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height);
  bool WriteScreenshot(const std::string& path);
  // A photo to disk without a stall: the frame (or the texture) is read back once, now, and
  // encoded and written on a worker thread; a trace line says when it is written. False with an
  // error line when there is nothing to save.
  bool SaveFramePng(const std::string& path);
  bool SaveTexturePng(const RenderTexture& texture, const std::string& path);
  // Waits for the photos still being written (Close does too).
  void FinishPhotos();

  Window& window();
  DevOverlay& overlay();
  DesktopInput& input();
  Audio& audio();
  int frames() const;        // loop turns so far
  bool paused() const;       // focus lost or minimised
  float fps() const;         // smoothed over the last frames
  double firstFrameMs() const;  // from the process start to the first frame on screen
  // The app whose hooks (camera render, frame capture) are installed.
  static DesktopApp* current();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace pt::desktop
