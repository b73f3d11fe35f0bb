#pragma once
// The scene: owns every live node (its roots own the rest), the templates,
// the list of live components the hooks run over, and the queue of
// deferred destruction. Scenes are functions that build nodes, registered
// by build index.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/scene/Component.h"
#include "core/scene/SceneNode.h"

class Engine;
class RoutineScheduler;

class Scene {
 public:
  using Builder = std::function<void(Scene&)>;

  explicit Scene(Engine* engine = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;

  Engine* GetEngine() const { return engine_; }
  // The scheduler of this scene's engine, which runs its components'
  // routines; nullptr for a scene with no engine.
  RoutineScheduler* Routines() const;

  // --- Nodes --------------------------------------------------------------
  // A new empty node, active, at the origin, under `parent` (or a root).
  SceneNode& CreateNode(std::string name, SceneNode* parent = nullptr);
  // A template: kept by the scene, outside the live graph, never given
  // hooks; only copied. Templates go with the scene on a load.
  SceneNode& CreateTemplate(std::string name);
  // A deep copy of `original` (its components, their fields, its children),
  // under `parent` with the original's local transform. The copy's creation
  // hooks run at once (after the copy is complete); its start hooks before
  // its first frame.
  SceneNode& Instantiate(const SceneNode& original, SceneNode* parent = nullptr);
  // The same, placed at a world position and rotation.
  SceneNode& Instantiate(const SceneNode& original, const Vec3& position, const Quat& rotation,
                         SceneNode* parent = nullptr);

  // Deferred destruction of a node (with its subtree) or a component: it
  // takes effect at the end of the current frame, after the end-of-frame
  // routines; with a delay, at the end of the first frame `delay` seconds
  // or more later. Until then the object stays usable.
  void Destroy(Object* object, float delay = 0);
  void Destroy(Object& object, float delay = 0) { Destroy(&object, delay); }
  // Destroys at once. Not for use from inside hook iteration of that object.
  void DestroyImmediate(Object* object);
  // Keeps a root node (and its subtree) when a scene loads.
  void DontDestroyOnLoad(SceneNode& node);

  // --- Lookup -------------------------------------------------------------
  // The first active node with this name, depth first over the roots.
  SceneNode* Find(const std::string& name) const;
  // Every active node with this tag, depth first over the roots. The answer
  // is kept until nodes come, go, move, switch on or off, change tag or are
  // marked for destruction, so asking each frame (the main camera) does not
  // walk the scene each time.
  SceneNode* FindWithTag(const std::string& tag) const;
  std::vector<SceneNode*> FindAllWithTag(const std::string& tag) const;
  // Every live, enabled component of class T on an active node, in creation
  // order. The components of each class asked for are kept, and only those
  // created since the last ask are looked at again, so asking each frame
  // costs the matches, not the whole scene.
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    for (const TypedEntry& e : Typed(typeid(T), &CastTo<T>)) {
      Component* c = components_[e.slot];
      if (c && !c->IsDestroying() && c->IsActiveAndEnabled()) out.push_back(static_cast<T*>(e.cast));
    }
    return out;
  }
  template <class T>
  T* FindFirst() const {
    for (const TypedEntry& e : Typed(typeid(T), &CastTo<T>)) {
      Component* c = components_[e.slot];
      if (c && !c->IsDestroying() && c->IsActiveAndEnabled()) return static_cast<T*>(e.cast);
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<SceneNode>>& Roots() const { return roots_; }
  size_t NodeCount() const;
  size_t ComponentCount() const;

  // --- Scene loading --------------------------------------------------------
  static void Register(int buildIndex, std::string name, Builder builder);
  static bool IsRegistered(int buildIndex);
  static int IndexOf(const std::string& name);
  // Asks for scene `buildIndex` to replace this one at the end of the
  // frame: every node not kept across loads is destroyed, then the scene is
  // built and its creation hooks run.
  void Load(int buildIndex);
  // Builds a scene at once (the engine's first scene, or tests).
  void LoadNow(int buildIndex);
  void LoadNow(const Builder& builder);
  int ActiveBuildIndex() const { return activeIndex_; }

  // --- State the game keeps per scene ---------------------------------------
  // The one T this scene keeps (default-made on first use), for what would
  // otherwise be a process-wide static: each scene has its own, so two
  // scenes in one process never share it. It lives as long as the scene
  // object, across scene loads; FindLocal is none until the first Local.
  template <class T>
  T& Local() {
    std::shared_ptr<void>& slot = locals_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  template <class T>
  T* FindLocal() const {
    auto it = locals_.find(std::type_index(typeid(T)));
    return it == locals_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Bumped by every change that can alter which colliders belong to which
  // body: parents, activation, adding and removing components or nodes.
  uint64_t HierarchyVersion() const { return hierarchyVersion_; }

  // --- For the engine's frame loop ------------------------------------------
  // Runs `fn` on each live component on an active node, enabled or not as
  // asked, over the list as it stood at the call: components added meanwhile
  // wait for the next pass, destroyed ones are skipped.
  void ForEachComponent(const std::function<void(Component&)>& fn, bool enabledOnly = true);

  // The hook passes of a frame. Each runs its hook on every started,
  // enabled component of an active node whose class overrides it, in
  // creation order, exactly as ForEachComponent would: components created
  // during the pass wait for the next one; one switched on during the pass
  // is called if the pass has not gone by it yet; one switched off or
  // destroyed is skipped. Only components that are switched on are on a
  // pass's list (kept as they are enabled, disabled and destroyed), so the
  // cost follows the components that have the hook.
  enum class HookPass : uint8_t { PhysicsStep, Frame, LateFrame };
  void RunHooks(HookPass pass);
  // The components on a pass's list (switched on, with the hook): for tests.
  size_t HookListSize(HookPass pass) const;
  void RunPendingCreates();
  void RunPendingStarts();
  // Carries out the destruction that is due at game time `now`, then a
  // requested scene load.
  void FlushDestroyed(double now);
  // Destroys everything, kept nodes too (engine shutdown).
  void Clear();

 private:
  friend class SceneNode;
  friend class Component;
  void Track(Component& c);
  // A node's hook mask from its components' hooks as they are now.
  static void CountHooks(SceneNode& n);
  void Untrack(Component& c);
  // Every change of a component's OnEnable/OnDisable state goes through
  // here, so the hook lists follow it.
  void SetWasActive(Component& c, bool active);
  void List(Component& c);
  void Unlist(Component& c);
  void EndComponent(Component& c);
  void TearDown(SceneNode& node);
  void DeleteNode(SceneNode* node);
  void DeleteComponent(Component* c);
  void AfterCopy(std::vector<Component*>& made, const CloneMap& map);
  // The list that owns `node`: its parent's children, the templates or the roots.
  std::vector<std::unique_ptr<SceneNode>>& SiblingsOf(const SceneNode& node);
  std::unique_ptr<SceneNode> Detach(SceneNode* node);
  void MarkDestroying(SceneNode& node);
  void CreateHooks(Component& c);
  // `top`: the copy's root, once made (none at the first call).
  SceneNode& CopyTree(const SceneNode& src, SceneNode* parent, CloneMap& map, std::vector<Component*>& made,
                      const SceneNode* top = nullptr);
  void BuildScene(const Builder& b);
  void Compact();

  Engine* engine_;
  // Declared before the nodes so that it outlives them: a node's teardown
  // may still read it.
  std::unordered_map<std::type_index, std::shared_ptr<void>> locals_;
  std::vector<std::unique_ptr<SceneNode>> roots_;
  std::vector<std::unique_ptr<SceneNode>> templates_;
  std::vector<Component*> components_;  // creation order; null where deleted
  size_t liveComponents_ = 0;
  uint64_t nextOrder_ = 0;
  struct HookEntry {
    uint64_t order;
    Component* c;  // null where unlisted
  };
  struct HookList {
    std::vector<HookEntry> items;  // by creation order
    size_t holes = 0;
    std::vector<size_t*> cursors;  // the positions of the passes running over it
  };
  std::array<HookList, 3> hookLists_;
  std::vector<Ref<Component>> pendingCreate_;
  std::vector<Ref<Component>> pendingStart_;
  struct Doomed {
    Ref<Object> object;
    double due;
  };
  std::vector<Doomed> doomed_;
  double now_ = 0;
  int loading_ = 0;
  int iterating_ = 0;
  int requestedLoad_ = -1;
  int activeIndex_ = -1;
  uint64_t hierarchyVersion_ = 0;
  uint64_t transformClock_ = 0;  // the last TransformVersion handed out
  // Changes the tag lookups see beyond the hierarchy version: tags set,
  // nodes marked for destruction, the scene cleared.
  uint64_t lookupVersion_ = 0;
  struct TagLookup {
    uint64_t hierarchy = ~0ull;
    uint64_t lookup = ~0ull;
    std::vector<SceneNode*> nodes;
  };
  mutable std::unordered_map<std::string, TagLookup> tagLookups_;
  // The components of one class, by their slot in components_ (a slot
  // reads null once its component is gone; a compaction moves the entries
  // with their components).
  struct TypedEntry {
    size_t slot;
    void* cast;  // the component as the class asked for
  };
  struct TypedList {
    size_t scanned = 0;  // slots of components_ looked at so far
    std::vector<TypedEntry> items;
  };
  using Cast = void* (*)(Component*);
  template <class T>
  static void* CastTo(Component* c) {
    return ComponentCast<T>(c);
  }
  const std::vector<TypedEntry>& Typed(std::type_index type, Cast cast) const;
  mutable std::unordered_map<std::type_index, TypedList> typed_;
  std::vector<size_t> compactSlots_;  // Compact()'s scratch, kept for its capacity
  bool clearing_ = false;
};

// Registers a scene from its own source file, at program start:
//   static SceneRegistration reg(2, "duel", BuildDuel);
struct SceneRegistration {
  SceneRegistration(int buildIndex, const char* name, Scene::Builder builder) {
    Scene::Register(buildIndex, name, std::move(builder));
  }
};
