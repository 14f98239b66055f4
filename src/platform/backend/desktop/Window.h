#pragma once
// The desktop window and its OpenGL 3.3 core context. Sizes come in two units: window size in
// screen points (what mouse events use) and drawable size in pixels (what GL renders); they
// differ on high-DPI displays.
#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace pt::desktop {

class GlxContext;

struct WindowConfig {
  std::string title = "Pastel Town";
  int width = 1280;   // screen points
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;  // borderless desktop-sized
  bool vsync = true;
  int msaaSamples = 0;      // 0 = off; falls back to off when the driver refuses
  bool hidden = false;
  // A context made beforehand (on the start's worker), asked for before the window is made (the
  // window takes its visual). Left empty, or when what it gives does not fit, SDL makes one.
  std::function<std::unique_ptr<GlxContext>()> context;
};

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False with a readable reason in `error` (also logged) when there is no display or no GL 3.3.
  // SDL's invisible offscreen driver counts as no display unless SDL_VIDEODRIVER names it.
  bool Open(const WindowConfig& config, std::string* error = nullptr);
  // Only the display connection, for a start that does other work before the window: false with
  // the same reason as Open when there is no display. Open connects itself when not connected.
  bool Connect(std::string* error = nullptr);
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  // Hands every pending SDL event to `onEvent(const SDL_Event&)` after keeping the window's own
  // book (sizes, close requests). Templated so the per-frame call never allocates.
  template <class OnEvent>
  void PollEvents(OnEvent&& onEvent) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      Track(event);
      onEvent(static_cast<const SDL_Event&>(event));
    }
  }
  void PollEvents() {
    PollEvents([](const SDL_Event&) {});
  }
  bool quitRequested() const { return quitRequested_; }
  void ClearQuitRequest() { quitRequested_ = false; }

  void SwapBuffers();
  void MakeCurrent();  // when several windows share a thread, GL calls go to the current one
  void SetFullscreen(bool on);
  void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
  bool isFullscreen() const { return fullscreen_; }
  void SetTitle(const std::string& title);

  int width() const { return width_; }            // screen points
  int height() const { return height_; }
  int drawableWidth() const { return drawableWidth_; }  // pixels
  int drawableHeight() const { return drawableHeight_; }
  float pixelScale() const { return width_ > 0 ? float(drawableWidth_) / float(width_) : 1.0f; }
  int swapInterval() const { return swapInterval_; }  // 1 vsync, -1 adaptive, 0 off
  const std::string& glRenderer() const { return glRenderer_; }  // e.g. "llvmpipe (LLVM ...)"
  bool adoptedContext() const { return glx_ != nullptr; }  // the config's context, not SDL's
  SDL_Window* handle() const { return window_; }

 private:
  void Track(const SDL_Event& event);
  void RefreshSizes();
  bool Fail(std::string message, std::string* error);
  bool CreateSdlWindow(const WindowConfig& config, bool forGl);
  bool SetSwapInterval(int interval);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<GlxContext> glx_;  // instead of context_, when one made beforehand fit
  bool videoInit_ = false;
  bool fullscreen_ = false;
  bool quitRequested_ = false;
  int width_ = 0, height_ = 0;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  int swapInterval_ = 0;
  std::string glRenderer_;
};

}  // namespace pt::desktop
