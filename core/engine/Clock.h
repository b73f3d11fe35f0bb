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
  // Game seconds per real second, 0 to 1, for loops paced by the wall
  // clock (Engine::RunPacedFrame): below 1 the game runs in slow motion,
  // with the same fixed step but fewer of them per real second. Runs with
  // a fixed frame time (headless, the bot, screenshots) never read it.
  float timeScale = 1;
  float realDeltaTime = 0;    // real length of this frame, before timeScale
  bool inPhysicsStep = false;
};
