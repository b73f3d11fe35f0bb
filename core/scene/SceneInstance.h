#pragma once
// The one published instance of a component class in a scene: what a game
// class declares as a static field so that others reach "the" instance
// without holding a reference, e.g.
//   static const SceneInstance<UiManager> singleton;
//   UiManager* ui = UiManager::singleton.In(GetScene());
//
// The field itself holds nothing: each scene keeps its own slot, so two
// scenes (or engines) in one process never see each other's instance. A
// slot holds a weak reference: it reads as none once its component has been
// deleted, with its node, its scene or the engine. The slot lives with the
// scene object, so an instance kept across scene loads stays published.
// Main thread only.

#include "core/scene/Object.h"
#include "core/scene/Scene.h"

template <class T>
class SceneInstance {
 public:
  // The instance published in `scene`; none when there is none or it has
  // been deleted.
  Ref<T> In(const Scene& scene) const {
    const Slot* slot = scene.FindLocal<Slot>();
    return slot ? slot->instance : Ref<T>();
  }
  // Publishes `instance` in its own scene, in place of any earlier one.
  void Publish(T& instance) const { instance.GetScene().template Local<Slot>().instance = &instance; }
  // Clears the slot of `instance`'s scene if it still holds `instance`.
  void Withdraw(T& instance) const {
    if (Slot* slot = instance.GetScene().template FindLocal<Slot>(); slot && slot->instance.Get() == &instance)
      slot->instance = nullptr;
  }

 private:
  struct Slot {
    Ref<T> instance;
  };
};
