#pragma once
// Turns SDL's events into the engine's input: mouse buttons and motion,
// the wheel, and fingers. SDL's window coordinates (top-left, y down,
// in window points) become drawable pixels with the origin bottom-left and
// y up; finger positions (0..1 of the window) are scaled by the drawable
// size. Mouse events that SDL made up from touches are dropped, so a
// finger never counts twice.

#include <SDL2/SDL.h>

#include <map>
#include <utility>

#include "core/input/Input.h"

class SdlInput {
 public:
  // Window size in points and drawable size in pixels (they differ on
  // high-density screens).
  void SetSizes(Vec2 window, Vec2 drawable) {
    window_ = window;
    drawable_ = drawable;
  }
  // Feeds one event into `input`; true when it was an input event.
  bool Handle(const SDL_Event& e, Input& input);
  // Ends every finger still down (the window lost focus or closed).
  void CancelTouches(Input& input);

  Vec2 WindowToScreen(float x, float y) const;
  Vec2 FingerToScreen(float x, float y) const;

 private:
  int FingerSlot(SDL_TouchID touch, SDL_FingerID finger, bool create);
  Vec2 window_{1, 1}, drawable_{1, 1};
  // SDL's (device, finger) pairs to small finger ids, reused once free.
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;
  std::map<int, Vec2> lastFingerPos_;
};
