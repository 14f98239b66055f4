#include "platform/backend/desktop/GlxContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace pt::desktop {
namespace {

// Xlib's default error handler ends the process, and GLX reports a refused context or a wrong
// drawable as an X error. Errors on our own connection are noted instead of fatal; everyone
// else's go on to the handler that was there before (SDL's, or Xlib's).
XErrorHandler g_previous = nullptr;
Display* g_display = nullptr;
thread_local Display* t_watched = nullptr;
thread_local bool t_failed = false;

int OnXError(Display* display, XErrorEvent* event) {
  if (display == t_watched) t_failed = true;
  if (display == g_display) return 0;
  return g_previous ? g_previous(display, event) : 0;
}

// One connection for the process's life, shared by its contexts (as SDL's is kept open): the
// driver sets its screen up once per connection, and a window opened again finds it ready.
Display* SharedDisplay() {
  static std::once_flag opened;
  std::call_once(opened, [] {
    // A no-op where Xlib already is thread-safe (1.8 and later); elsewhere it must come first.
    XInitThreads();
    g_display = XOpenDisplay(nullptr);
    if (g_display) g_previous = XSetErrorHandler(OnXError);
  });
  return g_display;
}

// Runs `call` and waits for the display's answer: false when it sent an error back.
template <class Call>
bool Checked(Display* display, Call&& call) {
  t_watched = display;
  t_failed = false;
  const bool ok = call();
  XSync(display, False);
  t_watched = nullptr;
  return ok && !t_failed;
}

bool HasExtension(const char* list, const char* name) {
  const size_t n = std::strlen(name);
  for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == ' ' || p[n] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

int Attribute(Display* display, GLXFBConfig config, int attribute) {
  int value = 0;
  return glXGetFBConfigAttrib(display, config, attribute, &value) == Success ? value : 0;
}

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned);

}  // namespace

struct GlxContext::Impl {
  Display* display = nullptr;
  GLXFBConfig config = nullptr;
  GLXContext context = nullptr;
  GLXPbuffer pixel = 0;  // what it is current on before it has a window
  GLXDrawable window = 0;
  VisualID visual = 0;
  const char* extensions = "";

  ~Impl() {
    if (!display) return;
    if (context) {
      glXMakeContextCurrent(display, None, None, nullptr);
      glXDestroyContext(display, context);
    }
    if (pixel) glXDestroyPbuffer(display, pixel);
    XSync(display, False);
  }
};

GlxContext::GlxContext(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
GlxContext::~GlxContext() = default;

std::unique_ptr<GlxContext> GlxContext::Create(std::string* why) {
  auto fail = [why](const char* reason) -> std::unique_ptr<GlxContext> {
    if (why) *why = reason;
    return nullptr;
  };
  auto d = std::make_unique<Impl>();
  d->display = SharedDisplay();
  if (!d->display) return fail("no X display");
  Display* display = d->display;
  const int screen = DefaultScreen(display);
  d->extensions = glXQueryExtensionsString(display, screen);
  if (!HasExtension(d->extensions, "GLX_ARB_create_context_profile")) return fail("GLX cannot make core contexts");
  const auto createContext = reinterpret_cast<CreateContextAttribs>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  if (!createContext) return fail("GLX cannot make core contexts");

  // What SDL would ask for: 8-bit colour, 24-bit depth, 8-bit stencil, double-buffered.
  const int wanted[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                        GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
  int count = 0;
  const std::unique_ptr<GLXFBConfig, int (*)(void*)> list(glXChooseFBConfig(display, screen, wanted, &count), XFree);
  const GLXFBConfig* configs = list.get();
  // The display's default visual first; else the first of its depth, which the window is then
  // made with.
  const VisualID preferred = XVisualIDFromVisual(DefaultVisual(display, screen));
  for (int i = 0; i < count && d->visual != preferred; ++i) {
    if (Attribute(display, configs[i], GLX_SAMPLE_BUFFERS) != 0) continue;
    const VisualID visual = VisualID(Attribute(display, configs[i], GLX_VISUAL_ID));
    if (visual != preferred) {
      if (d->config) continue;  // a fallback is found already
      XVisualInfo* info = glXGetVisualFromFBConfig(display, configs[i]);
      const bool sameDepth = info && info->depth == DefaultDepth(display, screen);
      if (info) XFree(info);
      if (!sameDepth) continue;
    }
    d->config = configs[i];
    d->visual = visual;
  }
  if (!d->config) return fail("no GL config of the display's depth");

  const int version[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                         GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
  if (!Checked(display, [&] { return (d->context = createContext(display, d->config, nullptr, True, version)); }) ||
      !d->context)
    return fail("no OpenGL 3.3 core context on this display");
  // A context of GL 3.0 or later may be current on nothing; a pixel of its own is surer.
  if (Attribute(display, d->config, GLX_DRAWABLE_TYPE) & GLX_PBUFFER_BIT) {
    const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    if (!Checked(display, [&] { return (d->pixel = glXCreatePbuffer(display, d->config, size)) != 0; })) d->pixel = 0;
  }
  if (!Checked(display, [&] { return glXMakeContextCurrent(display, d->pixel, d->pixel, d->context) == True; }))
    return fail("the GL context cannot be made current");
  return std::unique_ptr<GlxContext>(new GlxContext(std::move(d)));
}

void GlxContext::Release() { glXMakeContextCurrent(d_->display, None, None, nullptr); }

bool GlxContext::Attach(unsigned long window) {
  Display* display = d_->display;
  XWindowAttributes attributes{};
  if (!Checked(display, [&] { return XGetWindowAttributes(display, window, &attributes) != 0; }) ||
      !attributes.visual ||
      XVisualIDFromVisual(attributes.visual) != d_->visual)
    return false;
  if (!Checked(display, [&] { return glXMakeContextCurrent(display, window, window, d_->context) == True; }))
    return false;
  d_->window = window;
  return true;
}

void GlxContext::MakeCurrent() {
  if (d_->window) glXMakeContextCurrent(d_->display, d_->window, d_->window, d_->context);
}

unsigned long GlxContext::visualId() const { return d_->visual; }

void GlxContext::Swap() {
  if (d_->window) glXSwapBuffers(d_->display, d_->window);
}

bool GlxContext::SetSwapInterval(int interval) {
  Display* display = d_->display;
  if (!d_->window) return false;
  if (HasExtension(d_->extensions, "GLX_EXT_swap_control") &&
      (interval >= 0 || HasExtension(d_->extensions, "GLX_EXT_swap_control_tear"))) {
    if (const auto set = reinterpret_cast<SwapIntervalExt>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
      return Checked(display, [&] {
        set(display, d_->window, interval);
        return true;
      });
  }
  if (interval >= 0 && HasExtension(d_->extensions, "GLX_MESA_swap_control")) {
    if (const auto set = reinterpret_cast<SwapIntervalMesa>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
      return set(unsigned(interval)) == 0;
  }
  return false;
}

}  // namespace pt::desktop
