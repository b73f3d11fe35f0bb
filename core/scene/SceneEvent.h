#pragma once
// An event a game class declares as a static field but each scene keeps for
// itself, e.g.
//   static const SceneEvent<struct DrawFinished, std::vector<Vec2>> onDrawFinish;
//   sub_ = UIDrawer::onDrawFinish.In(GetScene()).Subscribe(...);
//
// The field holds nothing: the event lives with the scene object (across
// scene loads, like a published instance), so a scene fires only to its own
// subscribers and two scenes or engines in one process never hear each
// other. `Tag` tells apart events of one class with the same arguments.
// Main thread only.

#include "core/scene/Event.h"
#include "core/scene/Scene.h"

template <class Tag, class... Args>
class SceneEvent {
 public:
  Event<Args...>& In(Scene& scene) const { return scene.Local<Slot>().event; }

 private:
  struct Slot {
    Event<Args...> event;
  };
};
