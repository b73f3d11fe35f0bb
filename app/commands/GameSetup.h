#pragma once
// Making the engine for a run of the game: platform services from the
// options, physics installed, every scene registered, analytics uploads
// started when a collector is configured.

#include <cstdint>
#include <memory>

#include "app/commands/Options.h"
#include "core/engine/Engine.h"

std::unique_ptr<Engine> MakeEngine(const Options& o, bool headless);
// The seed of the run: --seed when given; else the fixed default for runs
// that must repeat (headless, bot, screenshot), and a clock seed for a
// windowed game, so that each launch brings other names and colours.
uint64_t GameSeed(const Options& o, bool headless);
// Loads the scene the options name (build index 0 when none). Prints a
// message and returns false for an unknown scene.
bool LoadFirstScene(Engine& engine, const Options& o);
