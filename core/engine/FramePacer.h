#pragma once
// Keeps a windowed game at its frame rate. Called once per frame after the
// swap, it says how long to sleep before the next frame begins.
//
// With the display's sync the swap does the waiting and the pacer sleeps
// nothing, unless frames still come faster than the target on average over
// the last kFastFrames (a driver that claims sync and returns at once, as
// virtual displays do, however uneven the frames): from then on it paces by
// itself for the rest of the run. Without sync
// every frame gets a start one period after the last one's; a frame that
// ran late lets the next begin at once, and one more than a period late
// starts a fresh schedule rather than a burst of catch-up frames.

class FramePacer {
 public:
  // This many frames whose mean time is below kFastShare of a period show
  // that the display's sync does not hold the game back.
  static constexpr int kFastFrames = 30;
  static constexpr double kFastShare = 0.9;

  // `fps` 0 or less: no cap, never a sleep.
  explicit FramePacer(double fps = 60);

  // `now` in seconds of a steady clock, after this frame's swap; `vsync`:
  // the window asked the display to sync its swaps and was granted it.
  double SleepBeforeNext(double now, bool vsync);
  // After a pause (a minimised window) the schedule starts again.
  void Restart();

  double Period() const { return period_; }
  // The sync was found not to hold frames back: the pacer does it.
  bool SelfPaced() const { return selfPaced_; }

 private:
  double period_ = 0;
  double last_ = -1;  // the previous call's `now`; < 0: none yet
  double next_ = -1;  // when the next frame may begin; < 0: no schedule yet
  double intervals_[kFastFrames] = {};  // the last frames' times, a ring
  int counted_ = 0;                      // frames in the ring, at most kFastFrames
  double sum_ = 0;                       // of the ring
  bool selfPaced_ = false;
};
