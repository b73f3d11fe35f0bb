#pragma once
// Game time as the frame loop sees it. Each engine has its own
// (Engine::clock); components read it through their engine.

#include <cstdint>

struct Clock {
  double time = 0;            // game time at the start of this frame, seconds
  float deltaTime = 0;        // length of this frame; the fixed step inside physics steps
  float frameDeltaTime = 0;   // length of this frame, even inside physics steps
  float fixedDeltaTime = 0.02f;
  double fixedTime = 0;       // game time of the last physics step
  uint64_t frameCount = 0;    // frames begun so far; the first frame is 1
  int maxStepsPerFrame = 8;   // physics steps beyond this are dropped
  bool inPhysicsStep = false;
};
