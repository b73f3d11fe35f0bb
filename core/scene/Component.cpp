/*
 * Ties a component's enabling, routines and teardown to its node's scene. The scene's scheduler
 * files routines under the component's address, so the destructor stops them there. GetScene and
 * GetEngine need a node; the other methods cope without one.
 */
#include "core/scene/Component.h"

#include "core/routine/RoutineScheduler.h"
#include "core/scene/Scene.h"

Component::~Component() {
  if (node_)
    if (auto* s = node_->scene_->Routines()) s->StopAllOf(this);
  if (node_ && !node_->isTemplate_) node_->scene_->Untrack(*this);
}

Scene& Component::GetScene() const { return node_->GetScene(); }
Engine& Component::GetEngine() const { return *node_->GetScene().GetEngine(); }

bool Component::IsActiveAndEnabled() const { return enabled_ && node_ && node_->ActiveInHierarchy(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before creation or on an inactive node only the flag changes, and no hook runs here.
  if (!created_ || !node_ || !node_->ActiveInHierarchy()) return;
  if (on && !wasActive_) {
    node_->scene_->SetWasActive(*this, true);
    OnEnable();
    if (!started_) node_->scene_->pendingStart_.push_back(Ref<Component>(this));
  } else if (!on && wasActive_) {
    node_->scene_->SetWasActive(*this, false);
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // Returning here frees the routine's frame with none of its body run. enabled_ is not checked,
  // so a disabled component can still start routines.
  if (!node_ || !node_->ActiveInHierarchy()) return {};  // an inactive node runs no routines
  auto* s = node_->scene_->Routines();
  if (!s) return {};
  return s->Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) { handle.Stop(); }

void Component::StopAllRoutines() {
  if (!node_) return;
  if (auto* s = node_->scene_->Routines()) s->StopAllOf(this);
}
