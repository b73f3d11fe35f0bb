#pragma once
// When the drawing hint shows. It is up until the player's first stroke
// starts, fades out while strokes are drawn, and fades back in once the
// player has gone `returnAfter` seconds without drawing since the last
// stroke ended. Fades take `fadeSeconds` each way. Plain logic, stepped by
// its owner once a frame.

class HintTimer {
 public:
  float returnAfter = 6;
  float fadeSeconds = 0.35f;

  // One frame of `dt` seconds; `drawing` is whether a stroke is under way.
  void Step(float dt, bool drawing);
  // 0 (gone) to 1 (fully shown).
  float Alpha() const { return alpha_; }
  // Whether the hint is heading to fully shown (as opposed to fading out).
  bool Wanted() const { return wanted_; }

 private:
  float alpha_ = 1;
  bool wanted_ = true;
  float idle_ = 0;  // seconds since the last stroke ended
};
