#pragma once
// Pointer, touch and named-axis input, sampled once per frame.
//
// Events are fed in (by the window layer, or by a test script) at any time
// and take effect at the next Sample(), which the engine calls once per
// frame before the frame hooks. Queries answer for the current frame.
// Positions are screen pixels, origin bottom-left, y up.

#include <string>
#include <vector>

#include "core/math/Math.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0};
  Vec2 deltaPosition{0};  // movement since the last frame
  TouchPhase phase = TouchPhase::Began;
};

// Strips along the screen's edges that a notch, rounded corners or a home
// bar may cover, in screen pixels: what the game shows and takes touches on
// stays inside them. Zero on a plain window.
struct ScreenInsets {
  float left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const ScreenInsets&) const = default;
};

class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;

  // --- Queries for this frame ----------------------------------------------
  Vec2 PointerPosition() const { return pointer_; }
  // Buttons: 0 left, 1 right, 2 middle.
  bool GetMouseButton(int b) const { return Valid(b) && held_[b]; }
  bool GetMouseButtonDown(int b) const { return Valid(b) && down_[b]; }
  bool GetMouseButtonUp(int b) const { return Valid(b) && up_[b]; }
  // "Mouse X", "Mouse Y": pointer movement this frame times 0.1 per pixel;
  // "Mouse ScrollWheel": 0.1 per wheel notch. Unknown names read 0.
  float GetAxis(const std::string& name) const;
  int TouchCount() const { return int(touches_.size()); }
  const Touch& GetTouch(int i) const { return touches_.at(size_t(i)); }
  const std::vector<Touch>& Touches() const { return touches_; }

  Vec2 ScreenSize() const { return screen_; }
  void SetScreenSize(Vec2 s) { screen_ = s; }
  ScreenInsets SafeInsets() const { return safe_; }
  // Insets that are not finite numbers or below zero read as zero, and
  // each pair leaves at least half the screen free.
  void SetSafeInsets(ScreenInsets insets);

  // The first touch drives the pointer (position and button 0). On by default.
  bool touchDrivesPointer = true;
  // The mouse's button 0 acts as a touch with finger id 0. Off by default.
  bool mouseDrivesTouch = false;

  // --- Feeding events --------------------------------------------------------
  void FeedPointerMove(Vec2 position);
  void FeedButton(int button, bool pressed);
  void FeedScroll(float notches);
  void FeedTouch(int fingerId, TouchPhase phase, Vec2 position);
  // Forgets all state (scene loads keep input; tests start clean).
  void Reset();

  // Applies the queued events. Called by the engine once per frame.
  void Sample();

 private:
  static bool Valid(int b) { return b >= 0 && b < 3; }
  struct Event {
    enum Kind { Move, Button, Scroll, TouchEv } kind;
    int a = 0;
    bool pressed = false;
    TouchPhase phase = TouchPhase::Began;
    Vec2 pos{0};
    float amount = 0;
  };
  // False when the event was dropped (unknown finger, or one already lifted).
  bool ApplyTouch(int id, TouchPhase phase, Vec2 pos);
  std::vector<Event> queue_;
  Vec2 pointer_{0}, lastPointer_{0};
  bool held_[3] = {}, down_[3] = {}, up_[3] = {};
  float scroll_ = 0;
  std::vector<Touch> touches_;
  Vec2 screen_{1280, 720};
  ScreenInsets safe_;
};
