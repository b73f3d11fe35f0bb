/*
 * Events wait in queue_ from the Feed calls until Sample turns them, in arrival order, into the
 * state that the queries read. Sample first ages last frame's results, then replays the queue, so
 * edges, scroll and touch movement cover one frame, while held buttons and the pointer carry over.
 * Mouse and touch can each stand in for the other, depending on the two public switches, and
 * ApplyTouch keeps the touch list consistent for both.
 */
#include "core/input/Input.h"

#include <algorithm>
#include <cmath>

float Input::GetAxis(const std::string& name) const {
  if (name == "Mouse X") return (pointer_.x - lastPointer_.x) * 0.1f;
  if (name == "Mouse Y") return (pointer_.y - lastPointer_.y) * 0.1f;
  if (name == "Mouse ScrollWheel") return scroll_ * 0.1f;
  return 0;
}

void Input::FeedPointerMove(Vec2 p) {
  if (math::IsFinite(p)) queue_.push_back({Event::Move, 0, false, TouchPhase::Began, p});
}
void Input::FeedButton(int b, bool pressed) {
  // Sample indexes the button arrays with this number unchecked, so a bad one has to be stopped
  // here.
  if (Valid(b)) queue_.push_back({Event::Button, b, pressed});
}
void Input::FeedScroll(float notches) {
  if (std::isfinite(notches)) queue_.push_back({Event::Scroll, 0, false, TouchPhase::Began, Vec2(0), notches});
}
void Input::FeedTouch(int id, TouchPhase phase, Vec2 p) {
  if (math::IsFinite(p)) queue_.push_back({Event::TouchEv, id, false, phase, p});
}

void Input::Reset() {
  queue_.clear();
  touches_.clear();
  std::fill(std::begin(held_), std::end(held_), false);
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  scroll_ = 0;
  // The pointer stays where it is; equal positions make both mouse axes read 0.
  lastPointer_ = pointer_;
}

bool Input::ApplyTouch(int id, TouchPhase phase, Vec2 pos) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == id; });
  if (phase == TouchPhase::Began) {
    if (it == touches_.end()) {
      touches_.push_back({id, pos, Vec2(0), TouchPhase::Began});
    } else {
      // Movement adds up over the frame's events: moves from x 10 to 14, then to 19, give a delta
      // of 9.
      it->deltaPosition += pos - it->position;
      it->position = pos;
      it->phase = TouchPhase::Began;
    }
    return true;
  }
  if (it == touches_.end()) return false;  // a move or end of a finger we never saw begin
  // A finger that lifted this frame stays lifted: a late move would bring
  // it back with no end ever to follow, holding the pointer for good.
  if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) return false;
  it->deltaPosition += pos - it->position;
  it->position = pos;
  // An end replaces even Began, but a move leaves Began standing, so a touch that starts and moves
  // within one frame still reads as begun.
  if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
    it->phase = phase;
  } else if (it->phase != TouchPhase::Began) {
    it->phase = TouchPhase::Moved;
  }
  return true;
}

void Input::Sample() {
  // Touches that ended last frame are gone; the rest start out stationary.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) {
                                  return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                }),
                 touches_.end());
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0);
  }
  // Taken before the queue is replayed, so the axes span all of this frame's moves.
  lastPointer_ = pointer_;
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  scroll_ = 0;

  for (const Event& e : queue_) {
    switch (e.kind) {
      case Event::Move:
        pointer_ = e.pos;
        if (mouseDrivesTouch && held_[0]) ApplyTouch(0, TouchPhase::Moved, e.pos);
        break;
      case Event::Button:
        // Edges compare with held_ before it is updated. A press and release in one batch set both
        // down_ and up_ and leave held_ false; a repeated press sets no new edge.
        if (e.pressed && !held_[e.a]) down_[e.a] = true;
        if (!e.pressed && held_[e.a]) up_[e.a] = true;
        held_[e.a] = e.pressed;
        if (mouseDrivesTouch && e.a == 0) ApplyTouch(0, e.pressed ? TouchPhase::Began : TouchPhase::Ended, pointer_);
        break;
      case Event::Scroll:
        scroll_ += e.amount;
        break;
      case Event::TouchEv: {
        // New fingers are appended, so the front is the oldest touch still listed. A lifted front
        // finger stays there until the next Sample, and only then can another finger drive the
        // pointer.
        bool first = touches_.empty() || touches_.front().fingerId == e.a;
        // A finger we never saw begin, or a late event of one that has
        // lifted, drives nothing.
        bool known = ApplyTouch(e.a, e.phase, e.pos);
        if (touchDrivesPointer && first && known) {
          pointer_ = e.pos;
          bool pressed = e.phase != TouchPhase::Ended && e.phase != TouchPhase::Canceled;
          if (pressed && !held_[0]) down_[0] = true;
          if (!pressed && held_[0]) up_[0] = true;
          held_[0] = pressed;
        }
        break;
      }
    }
  }
  queue_.clear();
}

void Input::SetSafeInsets(ScreenInsets in) {
  auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  in = {clean(in.left), clean(in.right), clean(in.top), clean(in.bottom)};
  // A page that reports nonsense never leaves the game without room.
  auto fit = [](float& a, float& b, float side) {
    // On a 1280 wide screen, insets of 600 and 400 exceed 640, so both scale by 0.64 to 384 and
    // 256. The size used is the one set at the time of this call.
    const float most = std::max(0.0f, side) * 0.5f;
    if (a + b > most && a + b > 0) {
      const float k = most / (a + b);
      a *= k;
      b *= k;
    }
  };
  fit(in.left, in.right, screen_.x);
  fit(in.top, in.bottom, screen_.y);
  safe_ = in;
}
