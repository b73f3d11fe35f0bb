#include "core/engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace {
std::vector<std::pair<std::string, Engine::Installer>>& Installers() {
  static std::vector<std::pair<std::string, Engine::Installer>> list;
  return list;
}
}  // namespace

void Engine::RegisterInstaller(const char* name, Installer installer) {
  Installers().emplace_back(name, std::move(installer));
}

void Engine::InstallSystems() {
  for (auto& [name, install] : Installers()) install(*this);
}

Engine::Engine(EngineConfig c)
    : platform(c.platform), scene(this), headless_(c.headless) {
  clock.fixedDeltaTime = c.fixedStep > 0 ? c.fixedStep : 0.02f;
  clock.maxStepsPerFrame = std::max(1, c.maxStepsPerFrame);
}

Engine::~Engine() {
  scene.Clear();
  physics_.reset();
  sound_.reset();
  kept_.clear();
}

void Engine::AddDispatcher(InputDispatcher* d) { dispatchers_.push_back(d); }
void Engine::RemoveDispatcher(InputDispatcher* d) {
  dispatchers_.erase(std::remove(dispatchers_.begin(), dispatchers_.end(), d), dispatchers_.end());
}

void Engine::RunFrame(float dt) {
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  RunScaledFrame(dt, dt);
}

void Engine::RunPacedFrame(float realDt) {
  if (!(realDt >= 0) || !std::isfinite(realDt)) realDt = 0;
  const float scale = std::isfinite(clock.timeScale) ? std::clamp(clock.timeScale, 0.0f, 1.0f) : 1.0f;
  RunScaledFrame(realDt * scale, realDt);
}

// One frame, in this order:
//  0. Start hooks of components not started yet (so a component starts
//     before its first physics step too).
//  1. The physics steps owed by the clock (fixed step, at most
//     maxStepsPerFrame). For each: physics-step hooks; the world steps
//     (code moves pushed to bodies, Bullet steps, dynamic bodies written
//     back, first contacts collected); contact hooks delivered; routines
//     waiting for the physics step resume.
//  2. Input is sampled; user-interface dispatch (button clicks).
//  3. Start hooks of components not started yet; frame hooks; routines
//     waiting for the next frame or for seconds.
//  4. Late-frame hooks.
//  5. Render (skipped headless).
//  6. Routines waiting for the end of the frame.
//  7. Deferred destruction, then a requested scene load.
// Each hook pass reaches, in creation order, only the switched-on components
// whose class overrides that hook (Scene::RunHooks).
void Engine::RunScaledFrame(float dt, float realDt) {
  clock.realDeltaTime = realDt;
  clock.frameCount++;
  clock.time += dt;
  clock.frameDeltaTime = dt;
  routines.BeginFrame(clock.frameCount, clock.time);

  scene.RunPendingStarts();

  // 1. Physics.
  int steps = 0;
  const double step = clock.fixedDeltaTime;
  while (clock.fixedTime + step <= clock.time + 1e-9) {
    if (steps == clock.maxStepsPerFrame) {
      clock.fixedTime = clock.time;  // drop the steps we cannot afford
      break;
    }
    ++steps;
    clock.fixedTime += step;
    clock.inPhysicsStep = true;
    clock.deltaTime = clock.fixedDeltaTime;
    scene.RunHooks(Scene::HookPass::PhysicsStep);
    if (physics_) {
      physics_->Step(clock.fixedDeltaTime);
      physics_->DeliverContacts();
    }
    routines.ResumePhysicsStep();
    clock.inPhysicsStep = false;
  }
  clock.deltaTime = dt;

  // 2. Input.
  input.Sample();
  for (size_t i = 0; i < dispatchers_.size(); ++i) dispatchers_[i]->Dispatch();

  // 3. Frame hooks and frame routines.
  scene.RunPendingStarts();
  scene.RunHooks(Scene::HookPass::Frame);
  routines.ResumeFrame();

  // 4. Late frame.
  scene.RunHooks(Scene::HookPass::LateFrame);

  // 5. Render.
  if (!headless_ && renderer_) renderer_->Render();

  // 6. End of frame.
  routines.ResumeEndOfFrame();

  // 7. Deferred destruction and scene loads.
  scene.FlushDestroyed(clock.time);
}

void Engine::Run(int frames, float dt) {
  for (int i = 0; i < frames; ++i) RunFrame(dt);
}

void Engine::RunFor(double seconds, float dt) {
  double end = clock.time + seconds;
  while (clock.time + 1e-9 < end) RunFrame(dt);
}
