#include "platform/backend/desktop/DesktopApp.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "platform/backend/desktop/Audio.h"
#include "platform/backend/desktop/CodePages.h"
#include "platform/backend/desktop/DesktopInput.h"
#include "platform/backend/desktop/DevOverlay.h"
#include "platform/backend/desktop/DriverPreload.h"
#include "platform/backend/desktop/GlxContext.h"
#include "platform/backend/desktop/GlRenderer.h"
#include "platform/backend/desktop/PngWorker.h"
#include "platform/backend/desktop/ProgramCache.h"
#include "platform/backend/desktop/SceneRenderer.h"
#include "platform/backend/desktop/ScreenshotWriter.h"
#include "platform/backend/desktop/SaveNotice.h"
#include "platform/backend/desktop/TextRenderer.h"
#include "platform/backend/desktop/TextureCache.h"
#include "platform/backend/desktop/UiBatcher.h"
#include "platform/backend/desktop/UiRenderer.h"
#include "platform/backend/desktop/VideoPanel.h"
#include "platform/backend/desktop/Window.h"
#include "platform/camera.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/push.h"
#include "platform/render.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/screenshots.h"
#include "platform/store.h"
#include "platform/survey_wall.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Taken while the program's statics are made, before main: close enough to the launch to measure
// the cold start by.
const Clock::time_point g_processStart = Clock::now();

// A stall (a breakpoint, a dragged window, a slow disk) must not turn into one huge step.
constexpr float kMaxFrameSeconds = 0.1f;

DesktopApp* g_current = nullptr;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The most this process has held resident since it started, -1 when the system does not say.
// Read from the process's own memory (not getrusage, whose figure a launcher's fork can inflate
// with the launcher's own size).
long PeakResidentKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

}  // namespace

struct DesktopApp::Impl {
  DesktopOptions options;
  Window window;
  GlRenderer renderer;
  TextRenderer text;
  SaveNotice saveNotice;
  UiBatcher ui;
  TextureCache textures{renderer};
  SceneRenderer scene{renderer, textures};
  std::unique_ptr<UiRenderer> uiRenderer;
  Audio audio;
  DesktopInput input;
  VideoPanel video;
  DevOverlay overlay;
  PngWorker photos;
  std::vector<std::string> framePhotos;  // taken from the next drawn frame, before the panels

  bool open = false;
  bool focusLost = false, minimised = false, paused = false;
  bool inPostRender = false;
  bool audioPending = false;  // held since Open, opened after the first frame
  bool gamepadsPending = false;  // since Open, started after the first frame
  std::future<void> codeRelease;  // a CodePages::Release on a worker, one at a time
  std::vector<UiDrawItem> firstItems;  // what the first frame will show, as the scene woke
  int frames = 0;
  int width = 0, height = 0;  // drawable pixels last told to the UI and the cameras
  Clock::time_point lastTick, nextDeadline, opened;
  bool ticked = false;
  float fps = 0;
  double firstFrameMs = -1;

  ScreenMapping Mapping() const {
    return {window.width(), window.height(), window.drawableWidth(), window.drawableHeight()};
  }
  // Pointer positions for the app's own panels: drawable pixels from the top-left.
  void PanelPoint(int wx, int wy, float& x, float& y) const {
    const Vector2 p = Mapping().FromWindow(float(wx), float(wy));
    x = p.x;
    y = float(window.drawableHeight()) - p.y;
  }

  void SyncSizes() { SyncSizes(window.drawableWidth(), window.drawableHeight()); }
  void SyncSizes(int drawableWidth, int drawableHeight) {
    const int w = std::max(drawableWidth, 1), h = std::max(drawableHeight, 1);
    if (w == width && h == height) return;
    width = w;
    height = h;
    UiScreen::SetSize(w, h);
    Camera::SetScreenSize(w, h);
  }

  void UpdatePause() {
    const bool want = focusLost || minimised;
    if (want == paused) return;
    paused = want;
    if (paused) input.ReleaseAll();
    Runtime::SetPaused(paused);
    audio.SetPaused(paused);
    ticked = false;  // the time spent paused is not a frame
  }

  void OnWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        if (focusLost) return;
        focusLost = true;
        input.ReleaseAll();
        Runtime::SetFocus(false);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!focusLost) return;
        focusLost = false;
        Runtime::SetFocus(true);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        minimised = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
        minimised = false;
        break;
      default:
        return;
    }
    UpdatePause();
  }

  // The app's own panels see pointer events before the game: the video covers everything, the
  // overlay what it covers. Releases always reach the game so nothing stays held.
  bool TakenByPanels(const SDL_Event& e) {
    const bool video = RewardedVideo::showing();
    float x = 0, y = 0;
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        PanelPoint(e.button.x, e.button.y, x, y);
        if (video) {
          if (e.button.button == SDL_BUTTON_LEFT && this->video.OnClose(x, y, width, height)) RewardedVideo::Close();
          return true;
        }
        return overlay.visible() && e.button.button == SDL_BUTTON_LEFT ? overlay.OnClick(x, y) : overlay.Contains(x, y);
      case SDL_MOUSEWHEEL: {
        if (video) return true;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        PanelPoint(mx, my, x, y);
        return overlay.OnWheel(x, y, float(e.wheel.y));
      }
      case SDL_MOUSEMOTION:
        return video;
      case SDL_FINGERDOWN:
        if (!video) return false;
        x = e.tfinger.x * float(width);
        y = e.tfinger.y * float(height);
        if (this->video.OnClose(x, y, width, height)) RewardedVideo::Close();
        return true;
      case SDL_FINGERMOTION:
        return video;
      default:
        return false;
    }
  }

  void OnEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.windowID == SDL_GetWindowID(window.handle())) OnWindowEvent(e.window);
      return;
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      // The app's own keys stay out of the game.
      if (e.key.keysym.sym == SDLK_F11) {
        window.ToggleFullscreen();
        return;
      }
      if (e.key.keysym.sym == SDLK_F1) {
        overlay.Toggle();
        return;
      }
    }
    if (e.type == SDL_KEYUP && (e.key.keysym.sym == SDLK_F11 || e.key.keysym.sym == SDLK_F1)) return;
    if (paused) return;  // what happens in another window is not the game's
    if (TakenByPanels(e)) return;
    input.Handle(e, Mapping());
  }

  // The scene, then the game's UI; with `finished`, the frame's post-render callbacks and the
  // app's panels on top.
  void Draw(bool postRender, bool panels) {
    scene.DrawScreen(width, height);
    // The first frame's UI queue decodes, uploads and renders glyphs for a while: the 3D view is
    // filled meanwhile. Later frames queue their UI quickly and gain nothing from the extra flush.
    if (firstFrameMs < 0) renderer.Flush();
    ui.Begin(width, height);
    if (options.drawUi) uiRenderer->Queue(width, height);
    ui.End();
    if (postRender && !paused) {
      // A capture from here reads what was just drawn, without the app's panels.
      inPostRender = true;
      Runtime::scene().BroadcastPostRender();
      // A photo asked for this frame is read back only now, and only then.
      Screenshots::AfterFrameDrawn();
      inPostRender = false;
    }
    if (postRender) TakeFramePhotos();
    if (!panels) return;
    const float now = float(Seconds(Clock::now() - opened));
    ui.Begin(width, height);
    if (RewardedVideo::showing()) video.Queue(ui, width, height, RewardedVideo::showProgress(), now);
    saveNotice.Queue(ui, width, height, Store::Notice());
    overlay.Queue(ui, width, height, fps, now);
    ui.End();
  }

  bool StartDone() {
    return !codeRelease.valid() || codeRelease.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  void Pace(Clock::time_point now) {
    const int target = Time::targetFrameRate();
    if (options.frameSeconds > 0 || target <= 0) return;
    // Sleeping to the target rate also covers vsync that does not block (no compositor, a
    // virtual display); with working vsync the swap has already waited and no sleep happens.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
    nextDeadline += period;
    if (now > nextDeadline + period || now + period * 2 < nextDeadline) {
      nextDeadline = now;  // far behind (or the clock jumped): start counting afresh
      return;
    }
    if (nextDeadline - now > std::chrono::milliseconds(2)) std::this_thread::sleep_until(nextDeadline);
  }

  // The pictures the scene shows as it stands, decoded before there is a context (uploaded when
  // the first frame draws them).
  void PrefetchPictures() {
    if (!options.drawUi) return;
    UiDrawList::Build(firstItems);
    std::vector<const Sprite*> sprites;
    for (const UiDrawItem& item : firstItems)
      if (item.image && item.image->sprite && !item.image->texture) sprites.push_back(item.image->sprite);
    textures.Prefetch(sprites);
  }

  // Its labels' glyphs, rasterised as the first frame will lay them out (packed and uploaded
  // when it draws them).
  void PrepareLabels() {
    for (const UiDrawItem& item : firstItems) {
      if (!item.text || item.text->text().empty() || item.fontPixels < 1) continue;
      if (item.rect.width <= 0 || item.rect.height <= 0) continue;
      text.Prepare(item.text->text(), {item.rect.x, item.rect.y, item.rect.width, item.rect.height}, item.fontPixels,
                   true);
    }
    std::vector<UiDrawItem>().swap(firstItems);
  }

  static void CameraHook(Camera& camera) {
    if (g_current) g_current->d_->scene.RenderToTexture(camera);
  }

  // The frame just drawn, read back once for all the photos asked of it; the worker encodes.
  void TakeFramePhotos() {
    if (framePhotos.empty()) return;
    std::vector<uint8_t> rgba;
    if (!renderer.ReadPixels(width, height, rgba)) {
      Log::Error("DesktopApp: the frame could not be read back; " + std::to_string(framePhotos.size()) +
                 " photo(s) not saved");
      framePhotos.clear();
      return;
    }
    for (size_t i = 0; i + 1 < framePhotos.size(); ++i) photos.Write(framePhotos[i], width, height, rgba);
    photos.Write(framePhotos.back(), width, height, std::move(rgba));
    framePhotos.clear();
  }

  static bool FetchHook(RenderTexture& texture) { return g_current && g_current->d_->scene.Fetch(texture); }
  static void ReleaseHook(const RenderTexture& texture) {
    if (g_current) g_current->d_->scene.Release(texture);
  }

  static void CaptureHook(RenderTexture& into) {
    if (!g_current) return;
    Impl& d = *g_current->d_;
    // Asked mid-frame (a routine, a button): draw the state as it is now, then read it.
    if (!d.inPostRender) d.Draw(false, false);
    into.Resize(d.width, d.height);
    if (into.width() > 0 && d.renderer.ReadPixels(d.width, d.height, into.pixels())) into.MarkChanged();
  }
};

DesktopApp::DesktopApp() : d_(std::make_unique<Impl>()) {}

DesktopApp::~DesktopApp() { Close(); }

DesktopApp* DesktopApp::current() { return g_current; }
bool DesktopApp::isOpen() const { return d_->open; }
Window& DesktopApp::window() { return d_->window; }
DevOverlay& DesktopApp::overlay() { return d_->overlay; }
DesktopInput& DesktopApp::input() { return d_->input; }
Audio& DesktopApp::audio() { return d_->audio; }
int DesktopApp::frames() const { return d_->frames; }
bool DesktopApp::paused() const { return d_->paused; }
float DesktopApp::fps() const { return d_->fps; }
double DesktopApp::firstFrameMs() const { return d_->firstFrameMs; }

bool DesktopApp::Open(const DesktopOptions& options) {
  Close();
  Impl& d = *d_;
  d.options = options;
  d.frames = 0;
  d.focusLost = d.minimised = d.paused = false;
  d.fps = 0;
  d.firstFrameMs = -1;
  d.width = d.height = 0;
  // The GL driver's libraries load on a worker (main starts it sooner) while what needs no GL is
  // done first: the font, the first scene read and woken, the pictures it shows decoded.
  DriverPreload::Start();

  WindowConfig config;
  config.width = options.width;
  config.height = options.height;
  config.fullscreen = options.fullscreen;
  config.vsync = options.vsync;
  config.hidden = options.hidden;
  config.context = [] { return DriverPreload::TakeContext(); };
  // With no display named at all the start stops here, before anything is read; otherwise SDL
  // connects after the scene: its own libraries would only queue behind the driver's.
  const bool displayNamed = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY") || SDL_getenv("SDL_VIDEODRIVER");
  if (!displayNamed && !d.window.Connect()) return false;  // it said why

  if (!d.text.Init()) Log::Error("DesktopApp: no font; the game runs without text");
  // Sources that start with the scene are held; the device opens after the first frame.
  d.audio.Hold();
  d.audioPending = true;
  g_current = this;
  Camera::SetRenderHook(&Impl::CameraHook);
  RenderTexture::SetFetchHook(&Impl::FetchHook);
  RenderTexture::SetReleaseHook(&Impl::ReleaseHook);
  ScreenCapture::SetCaptureHook(&Impl::CaptureHook);
  Screenshots::SetWriter([](const std::string& path, RenderTexture&& frame) {
    return ScreenshotWriter::WritePng(path, frame.width(), frame.height(), frame.pixels());
  });
  Device::SetScripted(false);
  RewardedVideo::UseDesktopBehaviour();
  Notifications::UseDesktopBehaviour();
  PushMessaging::UseDesktopBehaviour();
  SurveyWall::UseDesktopBehaviour();
  d.open = true;
  // Before the scene wakes, so its canvases and cameras see the screen: the size the window will
  // have, for a desktop-sized one the display's (which only the connection tells). Should the
  // window come out otherwise, the SyncSizes after it tells them, as a resize would.
  if (options.fullscreen && !d.window.Connect()) {
    Close();
    return false;
  }
  int expectedWidth = options.width, expectedHeight = options.height;
  SDL_DisplayMode desktop{};
  if (options.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    expectedWidth = desktop.w;
    expectedHeight = desktop.h;
  }
  d.SyncSizes(expectedWidth, expectedHeight);

  if (!options.firstScene.empty() && !SceneManager::LoadScene(options.firstScene)) {
    Log::Error("DesktopApp: the first scene '" + options.firstScene + "' does not load");
    Close();
    return false;
  }
  d.PrefetchPictures();

  if (!d.window.Connect()) {  // it said why
    Close();
    return false;
  }
  // While the context is still being made, as a rule.
  d.PrepareLabels();
  // SDL unloads its X11 library when the last video user quits, and loading it again beside a
  // GL driver that still holds the old one fails now and then; one reference for the process's
  // life keeps a second window (a test, a restart) on the same display connection code.
  static const bool keepVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  (void)keepVideo;
  if (!d.window.Open(config)) {  // the window said why
    Close();
    return false;
  }
  // What an earlier window left queued (its closing, its quit request) is not this one's.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  d.window.ClearQuitRequest();
  // The window's colour and depth buffers are fresh memory, whose first writes fault each page
  // in. Under a software rasteriser a clear handed over now has its threads do that while the
  // programs are linked here; left to the first frame, those faults and the driver mapping its
  // new shader code waited on each other (both take the process's memory-map lock), some 7 ms.
  d.renderer.ClearWindow();
  if (ProgramCache::folder().empty()) ProgramCache::SetFolder(ProgramCache::DefaultFolder());
  if (!d.renderer.Init()) {
    Log::Error("DesktopApp: the renderer does not start on '" + d.window.glRenderer() + "'");
    Close();
    return false;
  }
  if (!d.ui.Init()) {
    Log::Error("DesktopApp: the UI drawer does not start");
    Close();
    return false;
  }
  d.ui.SetTextRenderer(&d.text);
  d.uiRenderer = std::make_unique<UiRenderer>(d.ui, d.textures, d.renderer.whiteTexture());
  if (!d.uiRenderer->Init()) Log::Error("DesktopApp: turned pictures will be drawn upright");
  // Making the context and linking the programs ran code the first frame will not run again; the
  // frame's first draws build their shader variants on this thread meanwhile, and the other
  // processor is idle until its pixels are filled.
  DriverPreload::Finish();  // its own release is done with (long since, as a rule)
  d.codeRelease = std::async(std::launch::async, [] { CodePages::Release(); });
  d.input.Init();
  d.gamepadsPending = true;
  d.SyncSizes();
  d.opened = d.nextDeadline = Clock::now();
  d.ticked = false;
  return true;
}

bool DesktopApp::Step() {
  Impl& d = *d_;
  if (!d.open) return false;
  d.window.PollEvents([&d](const SDL_Event& e) { d.OnEvent(e); });
  if (d.window.quitRequested() || Device::quitRequested()) {
    // The game asked to quit (or the window was closed): the save is written out, then the window goes.
    Close();
    return false;
  }
  d.SyncSizes();

  const Clock::time_point now = Clock::now();
  float dt = d.ticked ? float(Seconds(now - d.lastTick)) : 1.0f / 60;
  d.lastTick = now;
  d.ticked = true;
  if (dt > 0) d.fps = d.fps <= 0 ? 1.0f / dt : d.fps * 0.9f + 0.1f / dt;
  dt = std::clamp(dt, 0.0f, kMaxFrameSeconds);
  if (d.options.frameSeconds > 0) dt = d.options.frameSeconds;

  if (!d.paused) {
    RewardedVideo::Tick(dt);
    Runtime::Frame(dt);
    d.audio.Update();
  }
  if (!d.minimised) {
    d.SyncSizes();  // a scene may have changed nothing, but a resize during the frame counts
    d.Draw(true, true);
    d.window.SwapBuffers();
    if (d.firstFrameMs < 0) {
      d.textures.DropPrefetched();  // what the first frame did not show is decoded when shown
      d.text.DropPrepared();
      // The start's code (the driver building the first variants, the scene's loaders) is done
      // with. The assignment waits for the release Open started (long done, as a rule); the sound
      // device, whose libraries load as it opens, waits for this one.
      d.codeRelease = std::async(std::launch::async, [] { CodePages::Release(); });
      d.firstFrameMs = Seconds(Clock::now() - g_processStart) * 1000.0;
      Log::Trace("DesktopApp: first frame of '" + Runtime::scene().name() + "' on screen " +
                 std::to_string(int(d.firstFrameMs)) + " ms after start");
    }
  }
  if (d.gamepadsPending) {
    // After the first frame: looking for devices takes some 4 ms, and nobody presses a button
    // before there is something to see.
    d.gamepadsPending = false;
    d.input.StartGamepads();
  }
  if (d.audioPending && d.StartDone()) {
    d.audioPending = false;
    d.audio.Open();
    if (d.paused) d.audio.SetPaused(true);
  }
  d.photos.Poll();
  ++d.frames;
  if (d.paused) {
    // Nothing moves while paused; look at the window now and then, and spare the battery.
    std::this_thread::sleep_for(std::chrono::milliseconds(d.minimised ? 50 : 30));
  } else {
    d.Pace(Clock::now());
  }
  return d.options.frames < 0 || d.frames < d.options.frames;
}

bool DesktopApp::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
  Impl& d = *d_;
  if (!d.open) return false;
  d.SyncSizes();
  d.Draw(false, true);
  width = d.width;
  height = d.height;
  return d.renderer.ReadPixels(width, height, rgba);
}

bool DesktopApp::WriteScreenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadFrame(rgba, w, h)) {
    Log::Error("DesktopApp: no frame to save as '" + path + "'");
    return false;
  }
  if (!ScreenshotWriter::WritePng(path, w, h, rgba)) return false;
  Log::Trace("DesktopApp: saved the last frame as " + path);
  return true;
}

bool DesktopApp::SaveFramePng(const std::string& path) {
  if (!d_->open || path.empty()) {
    Log::Error("DesktopApp: no frame to save as '" + path + "'");
    return false;
  }
  d_->framePhotos.push_back(path);
  return true;
}

bool DesktopApp::SaveTexturePng(const RenderTexture& texture, const std::string& path) {
  if (!d_->open) return false;
  return d_->photos.Write(path, texture.width(), texture.height(), texture.pixels());
}

void DesktopApp::FinishPhotos() {
  Impl& d = *d_;
  if (d.open && !d.framePhotos.empty()) {
    // No frame was drawn since they were asked: draw the state as it is now for them.
    d.SyncSizes();
    d.Draw(false, false);
    d.TakeFramePhotos();
  }
  d.photos.Finish();
}

void DesktopApp::Close() {
  Impl& d = *d_;
  if (!d.open) return;
  FinishPhotos();  // photos asked for are written before the window goes
  d.scene.FetchAll();  // and pictures only the GPU holds come home
  d.open = false;
  d.audioPending = d.gamepadsPending = false;
  if (d.codeRelease.valid()) d.codeRelease.wait();
  Store::Save();  // quitting writes everything out, as losing focus does
  if (g_current == this) {
    Camera::SetRenderHook(nullptr);
    RenderTexture::SetFetchHook(nullptr);
    RenderTexture::SetReleaseHook(nullptr);
    ScreenCapture::SetCaptureHook(nullptr);
    Screenshots::SetWriter(nullptr);
    g_current = nullptr;
  }
  d.audio.Shutdown();
  d.input.Shutdown();
  d.scene.Shutdown();
  d.textures.Clear();
  d.uiRenderer.reset();
  d.ui.Shutdown();
  d.text.Shutdown();
  d.renderer.Shutdown();
  d.window.Close();
}

int DesktopApp::Run(const DesktopOptions& options) {
  DesktopApp app;
  if (!app.Open(options)) return 1;
  while (app.Step()) {
  }
  if (!options.screenshot.empty()) app.WriteScreenshot(options.screenshot);
  app.Close();
  if (const long kb = PeakResidentKb(); kb > 0) Log::Trace("DesktopApp: peak resident " + std::to_string(kb) + " KiB");
  return 0;
}

}  // namespace pt::desktop
