/*
 * Creates the SDL window and its GL context, then turns what happens to the window into flags and
 * sizes that the game loop can read. Open hands back a ready window or an error text. After that
 * PollEvents or WaitEvents must run regularly: they refresh the sizes and drain the event queue
 * through Handle, which offers each event to SdlInput before looking at it for quitting, pausing
 * or resizing.
 */
#include "core/window/Window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/platform/Log.h"
#include "core/window/SdlInput.h"
#include "core/window/WindowFit.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's safe-area insets in page pixels (Module.inkfistSafeArea, which
// the page measures from its CSS), one side at a time: 0 left, 1 right,
// 2 top, 3 bottom. Anything but a number reads as 0.
EM_JS(double, inkfist_page_safe_inset, (int side), {
  var a = Module['inkfistSafeArea'];
  if (!a) return 0;
  var v = [a.left, a.right, a.top, a.bottom][side];
  return typeof v === 'number' && isFinite(v) ? v : 0;
});
#endif

namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char can hold, hence
  // the cast.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void SetGlAttributes(bool multisample) {
  // SDL reads these attributes when it creates a window and context, so they must be set before
  // each attempt; the reset drops leftovers of the previous one.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

const char* kHeadlessHint = "run with --headless to play without a window";

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowConfig& config, std::string& error) {
  // Touch screens: fingers arrive as finger events only. SDL's made-up
  // mouse events would press the pointer a second time.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#ifndef __EMSCRIPTEN__
  // GL ES contexts on X11 through EGL (Mesa serves them there reliably).
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
#endif
#if defined(__linux__) && !defined(__ANDROID__)
  auto set = [](const char* v) {
    const char* s = std::getenv(v);
    return s && *s;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    error = std::string("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); ") + kHeadlessHint +
            ", or start one (for example under xvfb-run)";
    return nullptr;
  }
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display: the video system did not start (") + SDL_GetError() + "); " + kHeadlessHint;
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  std::string d = driver ? driver : "";
  // SDL may have settled on a driver that shows nothing. That is accepted only when
  // SDL_VIDEODRIVER names it; searching inside the lowercased value lets "Dummy" or a list such as
  // "x11,dummy" match.
  if ((d == "offscreen" || d == "dummy") && !(asked && Lower(asked).find(d) != std::string::npos)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    error = std::string("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); ") + kHeadlessHint +
            ", or start one (for example under xvfb-run)";
    return nullptr;
  }

  int width = config.width, height = config.height;
  // One missing side replaces both, so 800 by 0 does not keep the 800. If the display query fails,
  // the empty rectangle makes WindowFit return its preferred size.
  if (width <= 0 || height <= 0) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    const WindowFit fit = WindowFit::For(usable.w, usable.h);
    width = fit.width;
    height = fit.height;
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  std::string lastError;
  // The first pass asks for 4x multisampling, the second for none. A window whose context failed
  // is destroyed, because the changed attributes need a new one. lastError keeps the latest
  // failure for the message below.
  for (bool multisample : {true, false}) {
    SetGlAttributes(multisample);
    w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  flags);
    if (!w->window_) {
      lastError = SDL_GetError();
      continue;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_) break;
    lastError = SDL_GetError();
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
  }
  if (!w->context_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    error = "no OpenGL ES 3.0 driver: the window or its GL ES 3.0 context could not be made (" + lastError +
            "); install Mesa's GL ES drivers or " + kHeadlessHint;
    return nullptr;
  }
  // The sample queries and the swap interval below act on the current context.
  SDL_GL_MakeCurrent(w->window_, w->context_);
  int buffers = 0, samples = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  w->samples_ = buffers > 0 ? samples : 0;
  Log::Info(w->samples_ > 1 ? "Edges smoothed with " + std::to_string(w->samples_) + "x multisampling"
                            : std::string("Edges drawn without multisampling (the driver offers none)"));
  // Adaptive sync first, then plain sync; without either the game loop
  // paces itself.
  w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  return w;
}

// SdlInput is only declared in the header, so the constructor and destructor are defined here,
// where unique_ptr can see the whole type.
Window::Window() : bridge_(std::make_unique<SdlInput>()) {}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// drawable_ starts at zero, so a new window counts as paused until the first UpdateSizes.
bool Window::Paused() const { return minimized_ || background_ || drawable_.x < 1 || drawable_.y < 1; }

void Window::UpdateSizes(Input& input) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  drawable_ = Vec2(float(dw), float(dh));
  bridge_->SetSizes(Vec2(float(ww), float(wh)), drawable_);
  // A zero size would make the cameras and the canvas divide by zero; keep
  // the last real size while paused.
  if (dw > 0 && dh > 0) input.SetScreenSize(drawable_);
#ifdef __EMSCRIPTEN__
  // In the page the insets come in page pixels; the game counts drawing
  // pixels. A desktop window has none.
  if (dw > 0 && dh > 0 && ww > 0) {
    // Drawing pixels per page pixel: 1170 over 390 gives 3, so an inset of 47 becomes 141.
    const float k = float(dw) / float(ww);
    input.SetSafeInsets({float(inkfist_page_safe_inset(0)) * k, float(inkfist_page_safe_inset(1)) * k,
                         float(inkfist_page_safe_inset(2)) * k, float(inkfist_page_safe_inset(3)) * k});
  }
#endif
}

void Window::Handle(const SDL_Event& e, Input& input) {
  if (bridge_->Handle(e, input)) return;
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) quit_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      background_ = true;
      // Ends held touches now, since their finger-up events may not arrive in the background.
      bridge_->CancelTouches(input);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          bridge_->CancelTouches(input);
          break;
        default:
          break;
      }
      // Runs for each window event, including the resize events that fall into the default case
      // above.
      UpdateSizes(input);
      break;
    default:
      break;
  }
}

void Window::PollEvents(Input& input) {
  // Sizes come first so the events below are converted with the current scale.
  UpdateSizes(input);
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e, input);
}

void Window::WaitEvents(Input& input, int ms) {
  SDL_Event e;
  // Handles the one event that ended the wait; PollEvents then takes the rest, and still refreshes
  // the sizes after a timeout.
  if (SDL_WaitEventTimeout(&e, ms)) Handle(e, input);
  PollEvents(input);
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

bool Window::OpenURL(const std::string& url) {
  // Lowercased only for the scheme test; SDL gets the link as it was written.
  std::string l = Lower(url);
  if (l.rfind("http://", 0) != 0 && l.rfind("https://", 0) != 0) {
    Log::Warning("Only web links are opened: " + url);
    return false;
  }
  // The cast keeps UTF-8 bytes above 0x7f from turning negative and passing for control
  // characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      Log::Warning("Link refused: it holds control characters");
      return false;
    }
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Warning(std::string("Could not open the link: ") + SDL_GetError());
    return false;
  }
  return true;
}

double Window::Now() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

void Window::Sleep(double seconds) {
  // Cuts to whole milliseconds: 0.0167 sleeps 16, and anything under 0.001 asks for 0. The test
  // keeps negative values out of the unsigned conversion.
  if (seconds > 0) SDL_Delay(Uint32(seconds * 1000));
}
