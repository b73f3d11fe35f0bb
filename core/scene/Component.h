#pragma once
// Behaviour attached to a SceneNode. Components opt in to the engine hooks
// they need by overriding them; the defaults do nothing. The scene passes
// each hook only to the components whose class overrides it (known at
// compile time through INKFIST_COMPONENT; a class without the macro gets
// every hook), so a crowd of components without a frame hook costs the
// frame nothing.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "core/routine/Routine.h"
#include "core/scene/Object.h"

class SceneNode;
class Scene;
class Engine;
class Collider;
struct Collision;

// Maps the objects of a template to those of its copy, so a component can
// point its references at the copy's own nodes after a deep copy.
class CloneMap {
 public:
  void Add(const Object* from, Object* to) { map_[from] = to; }
  // The copy of `o`, or `o` itself when it lies outside the copied tree.
  template <class T>
  T* Map(T* o) const {
    if (!o) return nullptr;
    auto it = map_.find(o);
    return it == map_.end() ? o : dynamic_cast<T*>(it->second);
  }
  template <class T>
  void Remap(Ref<T>& r) const {
    r = Ref<T>(Map(r.Get()));
  }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

// The hooks a component class overrides, as bits.
enum ComponentHook : uint32_t {
  kHookPhysicsStep = 1u << 0,
  kHookFrame = 1u << 1,
  kHookLateFrame = 1u << 2,
  kHookCollision = 1u << 3,
  kHookTrigger = 1u << 4,
  kAllHooks = (1u << 5) - 1,
};

// The bit of a hook when the class's member pointer `M` is not
// Component's own default.
template <class M, class Default>
constexpr uint32_t HookBit(uint32_t bit) {
  return std::is_same_v<M, Default> ? 0u : bit;
}

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  ~Component() override;

  SceneNode& Node() const { return *node_; }
  Scene& GetScene() const;
  Engine& GetEngine() const;

  bool Enabled() const { return enabled_; }
  // Switching a component on or off runs OnEnable / OnDisable when its node
  // is active. Disabled components get no frame or physics hooks; their
  // routines keep running.
  void SetEnabled(bool on);
  bool IsActiveAndEnabled() const;

  // The class name as written in the code ("PlayerCharacter").
  virtual const char* ClassName() const = 0;
  // A copy with the same field values, not yet attached to a node.
  virtual std::unique_ptr<Component> Clone() const = 0;
  // The hooks this class overrides (ComponentHook bits).
  virtual uint32_t HookMask() const { return kAllHooks; }
  // True when the class overrides `hook`, so calling it may do something.
  bool Handles(ComponentHook hook) const { return (hooks_ & hook) != 0; }

  // --- Engine hooks -------------------------------------------------------
  // Creation hook: once, when the component is created on an active node
  // (during a scene load: after the whole scene is built, before any start
  // hook; on an inactive node: when the node first becomes active).
  virtual void OnCreate() {}
  // Start hook: once, before the component's first frame or physics step.
  virtual void OnStart() {}
  // Frame hook: every frame, after the physics steps and input.
  virtual void OnFrame() {}
  // Late-frame hook: every frame, after every frame hook and routine.
  virtual void OnLateFrame() {}
  // Physics-step hook: every fixed step, before the world steps.
  virtual void OnPhysicsStep() {}
  // First contact of this node's (or this body's) solid collider with
  // another solid collider. Delivered after the step on the main thread;
  // may destroy nodes or add bodies.
  virtual void OnCollision(const Collision& contact) {}
  // A collider entered a trigger, either this node's trigger or another's.
  virtual void OnTrigger(Collider& other) {}
  // The component became (in)active: enabled and its node active in the
  // hierarchy. OnEnable follows OnCreate.
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  // Just before the component is deleted.
  virtual void OnDestroy() {}
  // After a deep copy: point references at the copy's own objects.
  virtual void OnCloned(const CloneMap& map) {}

  // --- Frame routines -----------------------------------------------------
  // Runs the routine at once until its first wait. It ends when it returns,
  // when stopped by its handle, or when this node is destroyed or switched
  // off.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  template <class T>
  T* GetComponent() const;

 private:
  friend class Scene;
  friend class SceneNode;
  SceneNode* node_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool wasActive_ = false;  // OnEnable delivered and OnDisable not yet
  uint8_t listed_ = 0;      // the scene's hook lists this component is on (bits of Scene::HookPass)
  uint32_t hooks_ = kAllHooks;
  size_t slot_ = 0;         // index in the scene's component list
  uint64_t order_ = 0;      // creation order in the scene: the order of every hook pass
};

// Put at the top of every concrete component class.
#define INKFIST_COMPONENT(Class)                                                            \
 public:                                                                                    \
  const char* ClassName() const override { return #Class; }                                 \
  std::unique_ptr<Component> Clone() const override {                                       \
    return std::make_unique<Class>(*this);                                                  \
  }                                                                                         \
  uint32_t HookMask() const override {                                                      \
    using Plain = void (Component::*)();                                                    \
    return ::HookBit<decltype(&Class::OnPhysicsStep), Plain>(kHookPhysicsStep) |            \
           ::HookBit<decltype(&Class::OnFrame), Plain>(kHookFrame) |                        \
           ::HookBit<decltype(&Class::OnLateFrame), Plain>(kHookLateFrame) |                \
           ::HookBit<decltype(&Class::OnCollision), void (Component::*)(const Collision&)>( \
               kHookCollision) |                                                            \
           ::HookBit<decltype(&Class::OnTrigger), void (Component::*)(Collider&)>(          \
               kHookTrigger);                                                               \
  }

#include "core/scene/SceneNode.h"

template <class T>
T* Component::GetComponent() const {
  return node_->GetComponent<T>();
}
