#pragma once
// The game's window: SDL2 with an OpenGL ES 3.0 context (WebGL 2 in the
// browser), resizable and high-density aware, synced to the display where
// the driver offers it. It feeds SDL's events to the engine's input and
// keeps the input's screen size equal to the drawable size in pixels.

#include <memory>
#include <string>

#include "core/input/Input.h"

// SDL stays out of this header: the game's loop includes it.
struct SDL_Window;
union SDL_Event;
class SdlInput;

struct WindowConfig {
  std::string title = "Inkfist";
  int width = 0, height = 0;  // 0: a phone-shaped window that fits the display
  bool hidden = false;        // for screenshots: never shown on screen
};

class Window {
 public:
  // Opens the window and makes its GL context current. On failure returns
  // null and a sentence saying what is missing in `error`.
  static std::unique_ptr<Window> Open(const WindowConfig& config, std::string& error);
  ~Window();
  Window(const Window&) = delete;

  // Feeds pending events to `input`. Afterwards QuitRequested() tells
  // whether the player closed the window or pressed Escape (or Back).
  void PollEvents(Input& input);
  // Sleeps until an event comes or `ms` pass, then handles the events.
  void WaitEvents(Input& input, int ms);
  bool QuitRequested() const { return quit_; }
  // Minimised, sent to the background, or zero-sized: nothing to draw.
  bool Paused() const;
  Vec2 DrawableSize() const { return drawable_; }
  bool VSync() const { return vsync_; }
  // Samples per pixel of the window's drawing buffer; 0 without multisampling.
  int Samples() const { return samples_; }
  void Swap();

  // Opens a web link through SDL (never a shell). Only http and https
  // links are opened; anything else is refused and logged.
  static bool OpenURL(const std::string& url);
  // A steady clock in seconds, and a sleep, for pacing frames.
  static double Now();
  static void Sleep(double seconds);

 private:
  Window();
  void Handle(const SDL_Event& e, Input& input);
  void UpdateSizes(Input& input);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<SdlInput> bridge_;
  Vec2 drawable_{0};
  bool quit_ = false;
  bool minimized_ = false;
  bool background_ = false;
  bool vsync_ = false;
  int samples_ = 0;
};
