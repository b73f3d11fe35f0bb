// The windowed game's frame pacing, on a made-up clock.

#include <gtest/gtest.h>

#include "core/engine/FramePacer.h"

namespace {

// Runs `frames` frames that each take `work` seconds plus what the display's
// swap waits (`swapWait`), sleeping as the pacer says; returns the frames
// per second over the run.
double Rate(FramePacer& pacer, int frames, double work, bool vsync, double swapWait = 0) {
  double now = 0;
  for (int i = 0; i < frames; ++i) {
    now += work + swapWait;
    now += pacer.SleepBeforeNext(now, vsync);
  }
  return frames / now;
}

TEST(FramePacer, CapsAFastLoopAtItsRate) {
  // A software renderer that could draw 150 frames a second, without sync.
  FramePacer pacer(60);
  EXPECT_NEAR(Rate(pacer, 600, 1.0 / 150, false), 60, 0.2);
  FramePacer thirty(30);
  EXPECT_NEAR(Rate(thirty, 300, 0.001, false), 30, 0.1);
}

TEST(FramePacer, SlowFramesAreNotHeldBackFurther) {
  FramePacer pacer(60);
  EXPECT_NEAR(Rate(pacer, 200, 0.025, false), 40, 0.1);
  // Frames alternating slow and fast still average the rate: the fast one
  // makes up for the slow one's lateness without a burst.
  FramePacer mixed(60);
  double now = 0;
  for (int i = 0; i < 600; ++i) {
    now += i % 2 ? 0.020 : 0.004;
    now += mixed.SleepBeforeNext(now, false);
  }
  EXPECT_NEAR(600 / now, 60, 0.3);
}

TEST(FramePacer, AStallStartsAFreshScheduleWithoutCatchUpFrames) {
  FramePacer pacer(60);
  double now = 0;
  for (int i = 0; i < 10; ++i) now += 0.002 + pacer.SleepBeforeNext(now + 0.002, false);
  now += 0.5;  // the window was dragged, a disk stalled
  EXPECT_EQ(pacer.SleepBeforeNext(now, false), 0);
  // The next frames are a full period apart again, not crammed together.
  now += 0.002;
  EXPECT_NEAR(pacer.SleepBeforeNext(now, false), 1.0 / 60 - 0.002, 1e-9);
}

TEST(FramePacer, TrustsAWorkingSyncAndTakesOverFromOneThatReturnsAtOnce) {
  // The display holds each swap to its refresh: no sleeps at all.
  FramePacer synced(60);
  double now = 0;
  for (int i = 0; i < 300; ++i) {
    now += 1.0 / 60;
    ASSERT_EQ(synced.SleepBeforeNext(now, true), 0) << "frame " << i;
  }
  EXPECT_FALSE(synced.SelfPaced());

  // A driver that grants sync and returns at once, while each frame takes
  // longer than the old 4 ms test allowed (a software renderer).
  FramePacer claimed(60);
  now = 0;
  double pacedFrom = -1;
  for (int i = 0; i < 600; ++i) {
    now += 1.0 / 150;
    now += claimed.SleepBeforeNext(now, true);
    if (claimed.SelfPaced() && pacedFrom < 0) {
      pacedFrom = now;
      EXPECT_EQ(i, FramePacer::kFastFrames);  // the first frame has none before it
    }
  }
  ASSERT_TRUE(claimed.SelfPaced());
  EXPECT_NEAR((599 - FramePacer::kFastFrames) / (now - pacedFrom), 60, 0.2);
  // Uneven frames from a driver that does not wait, each second one slower
  // than the target: the mean still gives it away.
  FramePacer uneven(60);
  now = 0;
  for (int i = 0; i < 200; ++i) {
    now += i % 2 ? 0.018 : 0.008;
    now += uneven.SleepBeforeNext(now, true);
  }
  EXPECT_TRUE(uneven.SelfPaced());
  // A few fast frames between synced ones do not count.
  FramePacer jitter(60);
  now = 0;
  for (int i = 0; i < 300; ++i) {
    now += i % 10 == 0 ? 0.005 : 1.0 / 60;
    jitter.SleepBeforeNext(now, true);
  }
  EXPECT_FALSE(jitter.SelfPaced());
}

TEST(FramePacer, NoCapNeverSleeps) {
  for (double fps : {0.0, -5.0}) {
    FramePacer pacer(fps);
    EXPECT_GT(Rate(pacer, 100, 0.001, false), 900) << fps;
  }
}

TEST(FramePacer, RestartAfterAPauseBeginsANewSchedule) {
  FramePacer pacer(60);
  double now = 0;
  for (int i = 0; i < 5; ++i) now += 0.003 + pacer.SleepBeforeNext(now + 0.003, false);
  pacer.Restart();
  now += 3;  // minimised for three seconds
  EXPECT_EQ(pacer.SleepBeforeNext(now, false), 0);
  EXPECT_NEAR(pacer.SleepBeforeNext(now + 0.004, false), 1.0 / 60 - 0.004, 1e-9);
}

}  // namespace
