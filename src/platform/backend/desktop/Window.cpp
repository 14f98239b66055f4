/*
 * Owns the SDL video connection, the window and its OpenGL context, and keeps the window's sizes
 * and quit flag up to date. Open() connects if needed, then either attaches a context supplied
 * through the config or has SDL create one; glx_ being set decides which of the two later swaps,
 * current-context calls and vsync changes go to. Failures in Connect() and Open() run through
 * Fail(), which closes everything, so a failed start leaves nothing half open. Events have to be
 * passed to Track() for resizes and quit requests to be noticed.
 */
#include "platform/backend/desktop/Window.h"

#include "platform/backend/desktop/Gl.h"
#include "platform/backend/desktop/GlxContext.h"
#include "platform/log.h"

#include <SDL2/SDL_syswm.h>

namespace pt::desktop {
namespace {

// SDL reads these when it creates the GL window and context, so they must be set before either;
// setting them later changes nothing that already exists.
void SetContextAttributes(int msaaSamples) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaaSamples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaaSamples > 0 ? msaaSamples : 0);
}

}  // namespace

Window::Window() = default;
Window::~Window() { Close(); }

// Always returns false so callers can return its result directly. The message is built before the
// call, so SDL_GetError() is read before Close() makes further SDL calls that could replace it.
bool Window::Fail(std::string message, std::string* error) {
  Log::Error(message);
  if (error) *error = std::move(message);
  Close();
  return false;
}

bool Window::Connect(std::string* error) {
  if (videoInit_) return true;
  // Video is ref-counted by SDL, so audio and input can init their own subsystems beside us.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return Fail(std::string("Window: no display to open a window on (") + SDL_GetError() +
                    "); run inside a desktop session or under xvfb-run, or use --headless",
                error);
  }
  // Set before the driver check, so that if the check fails Close() gives back the subsystem just
  // started.
  videoInit_ = true;
  // With no X11 or Wayland display SDL quietly settles for its invisible offscreen driver; a
  // game window nobody can see is worse than a clear failure, unless someone asked for it.
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL_VIDEODRIVER may hold a comma-separated list, so the driver's name is searched for inside
  // it: "x11,offscreen" counts as asking for offscreen.
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(requested && SDL_strstr(requested, driver))) {
    return Fail(std::string("Window: no display to open a window on (SDL found only its ") + driver +
                    " driver); run inside a desktop session or under xvfb-run, or use --headless",
                error);
  }
  return true;
}

bool Window::Open(const WindowConfig& config, std::string* error) {
  // A connection made beforehand (Connect) is kept; a window open before is not.
  const bool connected = videoInit_ && !window_;
  // Opening again over an existing window tears down window, context and connection first, and
  // Connect() then starts afresh.
  if (!connected) Close();
  // The failure also closes a connection made earlier through Connect().
  if (config.width <= 0 || config.height <= 0) {
    return Fail("Window: size " + std::to_string(config.width) + "x" + std::to_string(config.height) +
                    " is not a window size",
                error);
  }
  if (!Connect(error)) return false;

  // A context made beforehand draws into a plain window of its visual, which SDL is told to
  // use; SDL's own context is made for a window SDL makes for GL, when there is no such context.
  const char* driver = SDL_GetCurrentVideoDriver();
  // The supplied context is asked for only under X11 and without multisampling. If it returns
  // null, the SDL path below is taken.
  if (config.context && config.msaaSamples == 0 && driver && SDL_strcmp(driver, "x11") == 0) glx_ = config.context();
  if (glx_) {
    const std::string visual = std::to_string(glx_->visualId());
    // The hint has to be in place before the window is created, and is reset right after so the
    // fallback window below is free to get another visual.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str(), SDL_HINT_OVERRIDE);
    const bool made = CreateSdlWindow(config, false);
    SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo() needs the caller's SDL version filled in to know the struct's layout.
    SDL_VERSION(&info.version);
    // The order matters: the window must exist before its info is read, and the X11 handle is only
    // meaningful once the subsystem is known to be X11.
    if (!made || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !glx_->Attach(info.info.x11.window)) {
      Log::Trace("Window: the context made beforehand does not fit the window; SDL makes one");
      // The context goes before the window it may be attached to. With both null, the code below
      // starts over with a window made for GL.
      glx_.reset();
      if (window_) SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
  }
  if (!window_ && !CreateSdlWindow(config, true))
    return Fail(std::string("Window: cannot create the window: ") + SDL_GetError(), error);
  if (!glx_) {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      return Fail(std::string("Window: no OpenGL 3.3 core context on this display: ") + SDL_GetError(), error);
    }
    SDL_GL_MakeCurrent(window_, context_);
  }

  // Holds the interval that was accepted: -1 adaptive, 1 plain, 0 none. The requests come after
  // context creation because a swap interval applies to the current context.
  swapInterval_ = 0;
  if (config.vsync) {
    // Adaptive vsync first (tears rather than halving the rate on a late frame), then plain.
    if (SetSwapInterval(-1)) {
      swapInterval_ = -1;
    } else if (SetSwapInterval(1)) {
      swapInterval_ = 1;
    } else {
      Log::Trace("Window: vsync unavailable, frames are paced by the game");
      SetSwapInterval(0);
    }
  } else {
    SetSwapInterval(0);
  }

  // glGetString() can return null, which must not be assigned to a string.
  const GLubyte* renderer = glGetString(GL_RENDERER);
  glRenderer_ = renderer ? reinterpret_cast<const char*>(renderer) : "unknown";
  fullscreen_ = config.fullscreen;
  quitRequested_ = false;
  // Sizes are read back because fullscreen and high-DPI displays can give something other than the
  // configured width and height.
  RefreshSizes();
  Log::Trace("Window: " + std::to_string(width_) + "x" + std::to_string(height_) + " (" +
             std::to_string(drawableWidth_) + "x" + std::to_string(drawableHeight_) + " px) on " +
             glRenderer_);
  return true;
}

// With forGl false the window gets neither the OpenGL flag nor the attributes, since the caller
// attaches its own context to it. Returns whether window_ was set; reporting a failure is left to
// Open().
bool Window::CreateSdlWindow(const WindowConfig& config, bool forGl) {
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (forGl) flags |= SDL_WINDOW_OPENGL;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (forGl) SetContextAttributes(config.msaaSamples);
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                             config.height, flags);
  // One retry with multisampling off, as a display may offer no matching format; smooth edges are
  // given up before the window is.
  if (!window_ && forGl && config.msaaSamples > 0) {
    Log::Trace("Window: multisampling refused, opening without it");
    SetContextAttributes(0);
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                               config.height, flags);
  }
  return window_ != nullptr;
}

// True means the interval was accepted; SDL's zero-for-success is turned round to match.
bool Window::SetSwapInterval(int interval) {
  if (glx_) return glx_->SetSwapInterval(interval);
  return SDL_GL_SetSwapInterval(interval) == 0;
}

// Tears down in reverse order of creation: context, window, then the video subsystem. Every handle
// is cleared, so it can be called repeatedly and from any half-open state, as Fail(), Open() and
// the destructor do.
void Window::Close() {
  glx_.reset();  // before its window goes: it draws into it
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoInit_ = false;
  width_ = height_ = drawableWidth_ = drawableHeight_ = 0;
}

// Only records what happened: a close request sets quitRequested_ and leaves the window open.
// SDL_QUIT counts whatever its source, while window events for another window's id are ignored.
void Window::Track(const SDL_Event& event) {
  if (event.type == SDL_QUIT) quitRequested_ = true;
  if (event.type != SDL_WINDOWEVENT || !window_ || event.window.windowID != SDL_GetWindowID(window_)) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    // Moving to a display with another pixel density can change the drawable size while the window
    // size stays the same.
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      RefreshSizes();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      quitRequested_ = true;
      break;
    default:
      break;
  }
}

// Two sizes are kept because they differ on high-DPI displays: a 1280x720 window can have a
// 2560x1440 drawable.
void Window::RefreshSizes() {
  if (!window_) return;
  SDL_GetWindowSize(window_, &width_, &height_);
  SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
}

void Window::SwapBuffers() {
  if (glx_) {
    glx_->Swap();
  } else if (window_) {
    SDL_GL_SwapWindow(window_);
  }
}

void Window::MakeCurrent() {
  if (glx_) {
    glx_->MakeCurrent();
  } else if (window_ && context_) {
    SDL_GL_MakeCurrent(window_, context_);
  }
}

void Window::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  // Uses the desktop's own resolution, so the display mode is not switched. On failure fullscreen_
  // keeps its old value, and the same request can be made again.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Error(std::string("Window: cannot switch fullscreen: ") + SDL_GetError());
    return;
  }
  fullscreen_ = on;
  // Read at once, so callers see the new sizes without waiting for the resize event to reach
  // Track().
  RefreshSizes();
}

void Window::SetTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

}  // namespace pt::desktop
