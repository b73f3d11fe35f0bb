#include <cstdio>

#include "app/commands/Commands.h"
#include "app/commands/GameSetup.h"
#include "core/engine/Engine.h"
#include "core/platform/Log.h"

int RunHeadless(const Options& o) {
  auto engine = MakeEngine(o, /*headless=*/true);
  if (!engine) return 1;
  if (!LoadFirstScene(*engine, o)) return 1;
  int frames = o.frames >= 0 ? o.frames : 600;
  engine->Run(frames, float(o.dt));
  return 0;
}
