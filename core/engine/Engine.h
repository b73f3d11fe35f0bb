#pragma once
// The engine: owns the platform services, the routine scheduler, the input,
// the scene and the installed systems, and runs one frame at a time.
//
// There is no process-wide "running engine": a component reaches these
// through its own engine (Component::GetEngine(), or its scene's), so any
// number of engines can live, step and end side by side in any order.

#include <functional>
#include <memory>
#include <vector>

#include "core/engine/Clock.h"
#include "core/engine/Systems.h"
#include "core/input/Input.h"
#include "core/platform/Platform.h"
#include "core/routine/RoutineScheduler.h"
#include "core/scene/Scene.h"

struct EngineConfig {
  PlatformConfig platform;
  float fixedStep = 0.02f;
  int maxStepsPerFrame = 8;
  bool headless = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;

  // Runs one frame of `dt` seconds (see the order in Engine.cpp).
  void RunFrame(float dt);
  // Runs one frame that lasted `realDt` seconds of wall-clock time, in
  // which the game lives realDt * clock.timeScale (the live window's loop).
  void RunPacedFrame(float realDt);
  // Runs `frames` frames of `dt` seconds each.
  void Run(int frames, float dt);
  // Runs frames of `dt` until `seconds` of game time have passed.
  void RunFor(double seconds, float dt = 1.0f / 60.0f);

  void SetPhysics(std::unique_ptr<PhysicsSystem> p) { physics_ = std::move(p); }
  PhysicsSystem* Physics() const { return physics_.get(); }
  void SetSound(std::unique_ptr<SoundSystem> s) { sound_ = std::move(s); }
  SoundSystem* Sound() const { return sound_.get(); }
  void SetRenderer(RenderSystem* r) { renderer_ = r; }
  void AddDispatcher(InputDispatcher* d);
  void RemoveDispatcher(InputDispatcher* d);

  bool Headless() const { return headless_; }

  // Systems outside the base engine (physics, the user interface) register
  // an installer from their own source file; every engine made afterwards
  // calls InstallSystems() to get them.
  using Installer = std::function<void(Engine&)>;
  static void RegisterInstaller(const char* name, Installer installer);
  void InstallSystems();
  // Objects a system keeps alive for the engine's lifetime.
  void Keep(std::shared_ptr<void> object) { kept_.push_back(std::move(object)); }

  // Declaration order is destruction order in reverse: the scene goes
  // first, while the scheduler and physics still exist.
  Platform platform;
  Clock clock;
  RoutineScheduler routines;
  Input input;

 private:
  std::unique_ptr<PhysicsSystem> physics_;
  std::unique_ptr<SoundSystem> sound_;

 public:
  Scene scene;

 private:
  // One frame of `dt` game seconds that took `realDt` real ones.
  void RunScaledFrame(float dt, float realDt);

  RenderSystem* renderer_ = nullptr;
  std::vector<InputDispatcher*> dispatchers_;
  std::vector<std::shared_ptr<void>> kept_;
  bool headless_;
};

struct SystemRegistration {
  SystemRegistration(const char* name, Engine::Installer installer) {
    Engine::RegisterInstaller(name, std::move(installer));
  }
};
