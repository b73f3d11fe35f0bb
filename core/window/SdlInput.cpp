/*
 * Sorts SDL events by type, converts their positions and feeds them to Input. Mouse events pass
 * straight through, while fingers need state: FingerSlot hands out a small id at finger down,
 * Handle notes the last position under it, and finger up frees both. SetSizes must be current
 * before Handle runs, because the conversions use its values.
 */
#include "core/window/SdlInput.h"

Vec2 SdlInput::WindowToScreen(float x, float y) const {
  // A window size of zero gives a scale of 1 instead of a division by zero. With a window 400
  // points high and 800 pixels drawn, y = 100 becomes 800 - 100 * 2 = 600.
  float sx = window_.x > 0 ? drawable_.x / window_.x : 1;
  float sy = window_.y > 0 ? drawable_.y / window_.y : 1;
  return {x * sx, drawable_.y - y * sy};
}

Vec2 SdlInput::FingerToScreen(float x, float y) const { return {x * drawable_.x, (1 - y) * drawable_.y}; }

int SdlInput::FingerSlot(SDL_TouchID touch, SDL_FingerID finger, bool create) {
  auto key = std::make_pair(touch, finger);
  auto it = fingers_.find(key);
  if (it != fingers_.end()) return it->second;
  if (!create) return -1;
  int id = 0;
  // The map is not sorted by id, so each clash restarts the scan. With 0 and 2 in use, 0 clashes
  // and 1 is returned.
  for (bool taken = true; taken; ) {
    taken = false;
    for (auto& [k, v] : fingers_)
      if (v == id) {
        taken = true;
        ++id;
        break;
      }
  }
  fingers_[key] = id;
  return id;
}

bool SdlInput::Handle(const SDL_Event& e, Input& in) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      in.FeedPointerMove(WindowToScreen(float(e.motion.x), float(e.motion.y)));
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
              : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      // Moves the pointer first so the press counts at its own position.
      in.FeedPointerMove(WindowToScreen(float(e.button.x), float(e.button.y)));
      if (b >= 0) in.FeedButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      float y = float(e.wheel.y);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      in.FeedScroll(y);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      bool down = e.type == SDL_FINGERDOWN;
      int id = FingerSlot(e.tfinger.touchId, e.tfinger.fingerId, down);
      if (id < 0) return true;  // a finger that went down before we looked
      Vec2 p = FingerToScreen(e.tfinger.x, e.tfinger.y);
      TouchPhase phase = down ? TouchPhase::Began : e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
      in.FeedTouch(id, phase, p);
      lastFingerPos_[id] = p;
      if (e.type == SDL_FINGERUP) {
        fingers_.erase(std::make_pair(e.tfinger.touchId, e.tfinger.fingerId));
        lastFingerPos_.erase(id);
      }
      return true;
    }
    default:
      return false;
  }
}

void SdlInput::CancelTouches(Input& in) {
  // Handle stores a position for each finger it adds, so the lookup finds a real one.
  for (auto& [key, id] : fingers_) in.FeedTouch(id, TouchPhase::Canceled, lastFingerPos_[id]);
  fingers_.clear();
  lastFingerPos_.clear();
}
