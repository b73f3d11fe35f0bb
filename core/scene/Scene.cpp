/*
 * Carries nodes and components from creation to deletion and drives their hooks on the way. A
 * tracked component gets a slot and an order number, then passes through its creation hooks, the
 * start queue and the per-pass hook lists, and EndComponent takes it out again. Removal leaves
 * null holes in the component and hook lists, so indexes held by running hook loops stay right;
 * Compact closes the holes once no such loop runs. Deferred destruction and a requested load wait
 * for FlushDestroyed, which handles them in that order and then compacts. Two version counters
 * tell the cached tag lookups when to walk the nodes again.
 */
#include "core/scene/Scene.h"

#include <algorithm>

#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/routine/RoutineScheduler.h"

namespace {
struct Registered {
  std::string name;
  Scene::Builder builder;
};
// A function-local static is built on first use, so SceneRegistration objects in other source
// files can register at program start whatever order their initializers run in.
std::map<int, Registered>& Registry() {
  static std::map<int, Registered> r;
  return r;
}
}  // namespace

Scene::Scene(Engine* engine) : engine_(engine) {}

RoutineScheduler* Scene::Routines() const { return engine_ ? &engine_->routines : nullptr; }

Scene::~Scene() { Clear(); }

void Scene::Clear() {
  clearing_ = true;
  // By index: teardown hooks may add roots, which are torn down in turn.
  for (size_t i = 0; i < roots_.size(); ++i) TearDown(*roots_[i]);
  roots_.clear();
  // The tag lookups keep raw node pointers. Without this bump a lookup made after Clear could
  // return nodes that are already deleted.
  lookupVersion_++;
  templates_.clear();
  doomed_.clear();
  pendingCreate_.clear();
  pendingStart_.clear();
  Compact();
  clearing_ = false;
}

// --- Nodes -------------------------------------------------------------------

SceneNode& Scene::CreateNode(std::string name, SceneNode* parent) {
  auto node = std::unique_ptr<SceneNode>(new SceneNode(*this, std::move(name)));
  SceneNode& ref = *node;
  hierarchyVersion_++;
  if (parent) {
    node->parent_ = parent;
    // The flag passes down from the parent, so a copy placed under a template is itself a template
    // and AfterCopy gives it no hooks.
    node->isTemplate_ = parent->isTemplate_;
    parent->children_.push_back(std::move(node));
  } else {
    roots_.push_back(std::move(node));
  }
  return ref;
}

SceneNode& Scene::CreateTemplate(std::string name) {
  auto node = std::unique_ptr<SceneNode>(new SceneNode(*this, std::move(name)));
  node->isTemplate_ = true;
  SceneNode& ref = *node;
  templates_.push_back(std::move(node));
  return ref;
}

// Copies depth first, filling `map` with original-to-copy pairs and `made` with the new
// components; no hook runs until AfterCopy. `top` stops endless copying: when A is copied under
// its own child B, the copy already sits in B's children by the time B is copied, and comparing
// with `top` skips it.
SceneNode& Scene::CopyTree(const SceneNode& src, SceneNode* parent, CloneMap& map, std::vector<Component*>& made,
                           const SceneNode* top) {
  SceneNode& n = CreateNode(src.name_, parent);
  if (!top) top = &n;
  n.tag_ = src.tag_;
  n.layer_ = src.layer_;
  n.active_ = src.active_;
  n.localPos_ = src.localPos_;
  n.localRot_ = src.localRot_;
  n.localScale_ = src.localScale_;
  n.MarkTransformChanged();  // set behind the setters' backs: nothing kept may predate it
  map.Add(&src, &n);
  for (auto& c : src.components_) {
    if (c->IsDestroying()) continue;
    std::unique_ptr<Component> copy = c->Clone();
    copy->node_ = &n;
    map.Add(c.get(), copy.get());
    made.push_back(copy.get());
    n.hookMask_ |= copy->hooks_;  // counted again as each is tracked
    n.components_.push_back(std::move(copy));
  }
  // A copy placed inside its original is among these children: it is not
  // part of what is copied.
  for (auto& child : src.children_)
    if (child.get() != top && !child->IsDestroying()) CopyTree(*child, &n, map, made, top);
  return n;
}

void Scene::AfterCopy(std::vector<Component*>& made, const CloneMap& map) {
  // Every OnCloned runs before any component is tracked or created, so the whole map is complete
  // when a copy looks up its counterparts.
  for (Component* c : made) c->OnCloned(map);
  // One look at the first component is enough: all nodes of a copy share the template flag of the
  // parent it was placed under.
  if (made.empty() || made.front()->node_->isTemplate_) return;
  for (Component* c : made) Track(*c);
  // Creation hooks once the whole copy is in place.
  std::vector<Ref<Component>> refs(made.begin(), made.end());
  // Weak refs, because a creation hook may delete components further down the list. The created_
  // test skips one that an earlier hook already brought to creation.
  for (auto& r : refs) {
    Component* c = r.Get();
    if (!c || c->created_ || !c->node_->ActiveInHierarchy()) continue;
    // While a builder runs, creation waits in the queue until BuildScene has finished the whole
    // scene.
    if (loading_) {
      pendingCreate_.push_back(r);
    } else {
      CreateHooks(*c);
    }
  }
}

SceneNode& Scene::Instantiate(const SceneNode& original, SceneNode* parent) {
  CloneMap map;
  std::vector<Component*> made;
  SceneNode& copy = CopyTree(original, parent, map, made);
  AfterCopy(made, map);
  return copy;
}

SceneNode& Scene::Instantiate(const SceneNode& original, const Vec3& position, const Quat& rotation,
                              SceneNode* parent) {
  CloneMap map;
  std::vector<Component*> made;
  SceneNode& copy = CopyTree(original, parent, map, made);
  // Placed before AfterCopy, so creation hooks already see the final position and rotation.
  copy.SetPosition(position);
  copy.SetRotation(rotation);
  AfterCopy(made, map);
  return copy;
}

void Scene::MarkDestroying(SceneNode& node) {
  lookupVersion_++;
  node.VisitSubtree([](SceneNode& n) {
    n.destroying_ = true;
    for (auto& c : n.components_) c->destroying_ = true;
    return true;
  });
}

// Without a delay the object is marked at once, so Alive reads it as gone this frame; with a delay
// it stays unmarked until it is deleted. At clock time 10 a delay of 0.5 gives a due time of 10.5:
// a flush at 10.4 keeps it, one at 10.6 deletes it.
void Scene::Destroy(Object* object, float delay) {
  if (!object) return;
  if (!(delay > 0)) {  // also catches NaN
    if (auto* n = dynamic_cast<SceneNode*>(object)) {
      MarkDestroying(*n);
    } else {
      object->destroying_ = true;
    }
    // A NaN kept here would make a due time that never compares as reached, and the entry would
    // stay in the queue.
    delay = 0;
  }
  // Counted from this frame's time: now_ is that of the last flush.
  const double now = engine_ ? engine_->clock.time : now_;
  // Asking twice queues two entries. The first deletes the object and the second then reads as
  // none and is dropped.
  doomed_.push_back({Ref<Object>(object), now + double(delay)});
}

void Scene::DestroyImmediate(Object* object) {
  if (!object) return;
  if (auto* n = dynamic_cast<SceneNode*>(object)) {
    DeleteNode(n);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DeleteComponent(c);
  }
}

void Scene::DontDestroyOnLoad(SceneNode& node) { node.Root().persistent_ = true; }

std::vector<std::unique_ptr<SceneNode>>& Scene::SiblingsOf(const SceneNode& node) {
  return node.parent_ ? node.parent_->children_ : (node.isTemplate_ ? templates_ : roots_);
}

std::unique_ptr<SceneNode> Scene::Detach(SceneNode* node) {
  auto& list = SiblingsOf(*node);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == node; });
  if (it == list.end()) return nullptr;
  // Ownership moves out before the erase, which would otherwise delete the node while it is still
  // being detached.
  std::unique_ptr<SceneNode> out = std::move(*it);
  list.erase(it);
  node->parent_ = nullptr;
  hierarchyVersion_++;
  return out;
}

// The order matters: the destroying mark comes first so the hooks can see it, routines stop before
// OnDisable, and Untrack comes last. OnDisable goes just to a component that had been switched on,
// OnDestroy just to one whose creation hook was run.
void Scene::EndComponent(Component& c) {
  c.destroying_ = true;
  if (auto* s = Routines()) s->StopAllOf(&c);
  if (c.wasActive_) {
    SetWasActive(c, false);
    c.OnDisable();
  }
  if (c.created_) c.OnDestroy();
  Untrack(c);
}

void Scene::TearDown(SceneNode& node) {
  // Components hear OnDisable and OnDestroy while the whole subtree still
  // stands; their routines end here.
  node.destroying_ = true;
  lookupVersion_++;
  // By index with the size read again each time, since hooks may add components or children and so
  // move the vectors' storage.
  for (size_t i = 0; i < node.components_.size(); ++i) EndComponent(*node.components_[i]);
  for (size_t i = 0; i < node.children_.size(); ++i) TearDown(*node.children_[i]);
}

void Scene::DeleteNode(SceneNode* node) {
  TearDown(*node);
  std::unique_ptr<SceneNode> owned = Detach(node);
  // `owned` goes out of scope: the subtree is deleted and every ref to it
  // reads as none from here on.
}

void Scene::DeleteComponent(Component* c) {
  SceneNode* n = c->node_;
  EndComponent(*c);
  // Searched after EndComponent, because its hooks may have changed the vector. The erase frees
  // `c`, so the node was taken from it beforehand.
  auto it = std::find_if(n->components_.begin(), n->components_.end(), [&](auto& p) { return p.get() == c; });
  if (it != n->components_.end()) n->components_.erase(it);
  CountHooks(*n);
  hierarchyVersion_++;
}

// The order number is never reused or changed, which keeps the hook lists sorted; the slot is just
// the current index and changes in Compact.
void Scene::Track(Component& c) {
  c.slot_ = components_.size();
  c.order_ = nextOrder_++;
  c.hooks_ = c.HookMask();
  CountHooks(*c.node_);
  components_.push_back(&c);
  ++liveComponents_;
}

// Rebuilt from all components instead of clearing bits: when one of two components with the same
// hook goes, the other still needs the bit.
void Scene::CountHooks(SceneNode& n) {
  uint32_t hooks = 0;
  for (const auto& c : n.components_) hooks |= c->hooks_;
  n.hookMask_ = hooks;
}

void Scene::Untrack(Component& c) {
  Unlist(c);
  // The pointer check leaves the list and the count alone for a component that was never tracked
  // or has already been taken out.
  if (c.slot_ < components_.size() && components_[c.slot_] == &c) {
    components_[c.slot_] = nullptr;
    --liveComponents_;
  }
}

namespace {
// Indexed by HookPass, so the order must match that enum and the entries of hookLists_.
constexpr ComponentHook kPassHook[] = {kHookPhysicsStep, kHookFrame, kHookLateFrame};
}  // namespace

void Scene::SetWasActive(Component& c, bool active) {
  c.wasActive_ = active;
  if (active) {
    List(c);
  } else {
    Unlist(c);
  }
}

// Puts the component on the list of each pass whose hook it handles, at the place its order number
// gives. With orders 3, 7, 9 and a pass at index 1 (order 7), listing order 5 inserts at index 1
// and moves the cursor to 2, still on 7. Order 8 would go in at index 2, ahead of the cursor, and
// be visited in this pass.
void Scene::List(Component& c) {
  for (size_t p = 0; p < hookLists_.size(); ++p) {
    const uint8_t bit = uint8_t(1u << p);
    if ((c.listed_ & bit) || !c.Handles(kPassHook[p])) continue;
    c.listed_ |= bit;
    HookList& l = hookLists_[p];
    auto it = std::lower_bound(l.items.begin(), l.items.end(), c.order_,
                               [](const HookEntry& e, uint64_t order) { return e.order < order; });
    // Filling the old hole shifts nothing, so the cursors need no change here.
    if (it != l.items.end() && it->order == c.order_) {  // its place from an earlier stay
      it->c = &c;
      --l.holes;
      continue;
    }
    const size_t at = size_t(it - l.items.begin());
    l.items.insert(it, HookEntry{c.order_, &c});
    // A pass that has gone by this place keeps its position on what it
    // was visiting.
    for (size_t* cursor : l.cursors)
      if (at <= *cursor) ++*cursor;
  }
}

void Scene::Unlist(Component& c) {
  for (size_t p = 0; p < hookLists_.size(); ++p) {
    const uint8_t bit = uint8_t(1u << p);
    if (!(c.listed_ & bit)) continue;
    c.listed_ &= uint8_t(~bit);
    HookList& l = hookLists_[p];
    auto it = std::lower_bound(l.items.begin(), l.items.end(), c.order_,
                               [](const HookEntry& e, uint64_t order) { return e.order < order; });
    if (it != l.items.end() && it->c == &c) {
      it->c = nullptr;  // the place stays while a pass may be on it
      ++l.holes;
    }
  }
}

void Scene::Compact() {
  // Slots must not move under a running loop. The holes wait for a later call.
  if (iterating_) return;
  // newSlot[r]: the slot the component at r moves to, or, for a hole, the
  // slot of the next live component (so a scan position maps too).
  std::vector<size_t>& newSlot = compactSlots_;
  // One extra element, so that `e.slot + 1` and a scan position at the very end are valid indexes.
  // For the list A, null, C the result is 0, 1, 1, 2: C moves from slot 2 to 1, and a scan
  // position of 2 becomes 1.
  newSlot.resize(components_.size() + 1);
  size_t w = 0;
  for (size_t r = 0; r < components_.size(); ++r) {
    newSlot[r] = w;
    if (!components_[r]) continue;
    components_[r]->slot_ = w;
    components_[w++] = components_[r];
  }
  newSlot[components_.size()] = w;
  if (w != components_.size()) {
    // The class lists keep their order and their scan position: entries of
    // gone components drop out, the rest follow their components.
    for (auto& [type, l] : typed_) {
      size_t kept = 0;
      for (const TypedEntry& e : l.items) {
        // The value grows by one just after a live component, so equal neighbours mean that this
        // slot was a hole.
        const bool live = newSlot[e.slot + 1] != newSlot[e.slot];
        if (live) l.items[kept++] = {newSlot[e.slot], e.cast};
      }
      l.items.resize(kept);
      l.scanned = newSlot[std::min(l.scanned, components_.size())];
    }
  }
  components_.resize(w);
  for (HookList& l : hookLists_) {
    if (l.holes == 0) continue;
    l.items.erase(std::remove_if(l.items.begin(), l.items.end(), [](const HookEntry& e) { return !e.c; }),
                  l.items.end());
    l.holes = 0;
  }
}

// Runs OnCreate, then OnEnable if the component is active, and queues the start. Either hook may
// delete the component, so `alive` is tested before `c` is touched again. created_ is set first so
// that a nested request does not create it twice.
void Scene::CreateHooks(Component& c) {
  Ref<Component> alive(&c);
  c.created_ = true;
  c.OnCreate();
  if (!alive || c.destroying_) return;
  // OnCreate may itself have switched the component on; the wasActive_ test keeps OnEnable from
  // running a second time.
  if (c.enabled_ && c.node_->ActiveInHierarchy() && !c.wasActive_) {
    SetWasActive(c, true);
    c.OnEnable();
  }
  if (alive) pendingStart_.push_back(alive);
}

// --- Lookup ------------------------------------------------------------------

SceneNode* Scene::Find(const std::string& name) const {
  SceneNode* found = nullptr;
  for (auto& r : roots_) {
    r->VisitSubtree([&](SceneNode& n) {
      // Returning false keeps the walk out of this node's children, so nothing beneath an inactive
      // or dying node is found.
      if (found || !n.active_ || n.destroying_) return false;
      if (n.name_ == name) found = &n;
      return !found;
    });
    if (found) break;
  }
  return found;
}

std::vector<SceneNode*> Scene::FindAllWithTag(const std::string& tag) const {
  TagLookup& known = tagLookups_[tag];
  // Both counters must match, since each records changes the other does not. An empty answer is
  // kept too. Callers get a copy, so a later refill does not alter their list.
  if (known.hierarchy == hierarchyVersion_ && known.lookup == lookupVersion_) return known.nodes;
  std::vector<SceneNode*>& out = known.nodes;
  out.clear();
  known.hierarchy = hierarchyVersion_;
  known.lookup = lookupVersion_;
  for (auto& r : roots_)
    r->VisitSubtree([&](SceneNode& n) {
      if (!n.active_ || n.destroying_) return false;
      if (n.tag_ == tag) out.push_back(&n);
      return true;
    });
  return out;
}

// Looks just at slots added since the last call for this type. The list may hold entries whose
// component is gone or disabled, so callers must check the slot and the component's state
// themselves.
const std::vector<Scene::TypedEntry>& Scene::Typed(std::type_index type, Cast cast) const {
  TypedList& l = typed_[type];
  for (; l.scanned < components_.size(); ++l.scanned)
    if (Component* c = components_[l.scanned])
      if (void* t = cast(c)) l.items.push_back({l.scanned, t});
  return l.items;
}

SceneNode* Scene::FindWithTag(const std::string& tag) const {
  auto all = FindAllWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

// Inactive nodes and those marked for destruction are counted; templates are not.
size_t Scene::NodeCount() const {
  size_t n = 0;
  for (auto& r : roots_)
    r->VisitSubtree([&](SceneNode&) {
      ++n;
      return true;
    });
  return n;
}

size_t Scene::ComponentCount() const { return liveComponents_; }

// --- Hooks -------------------------------------------------------------------

void Scene::ForEachComponent(const std::function<void(Component&)>& fn, bool enabledOnly) {
  // Holds Compact off, so index i keeps its meaning while `fn` creates or destroys components.
  ++iterating_;
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c || c->destroying_ || !c->started_) continue;
    if (enabledOnly && !c->enabled_) continue;
    if (!c->node_->ActiveInHierarchy()) continue;
    fn(*c);
  }
  --iterating_;
}

void Scene::RunHooks(HookPass pass) {
  HookList& l = hookLists_[size_t(pass)];
  // Components created from here on wait for the next pass.
  const uint64_t end = nextOrder_;
  size_t i = 0;
  // Registers the loop position so that List can move it when a hook switches on a component with
  // an earlier place.
  l.cursors.push_back(&i);
  ++iterating_;
  for (; i < l.items.size(); ++i) {
    // A copy, because a hook may insert into the list and move its storage.
    const HookEntry e = l.items[i];
    // The list is sorted by order, so everything behind this entry is new as well. If nextOrder_
    // was 10 at the start, a component made during the pass has order 10 or more and ends the
    // loop.
    if (e.order >= end) break;
    Component* c = e.c;
    if (!c || c->destroying_ || !c->started_ || !c->enabled_ || !c->node_->ActiveInHierarchy()) continue;
    switch (pass) {
      case HookPass::PhysicsStep: c->OnPhysicsStep(); break;
      case HookPass::Frame: c->OnFrame(); break;
      case HookPass::LateFrame: c->OnLateFrame(); break;
    }
  }
  --iterating_;
  l.cursors.pop_back();
}

size_t Scene::HookListSize(HookPass pass) const {
  const HookList& l = hookLists_[size_t(pass)];
  return l.items.size() - l.holes;
}

void Scene::RunPendingCreates() {
  for (size_t i = 0; i < pendingCreate_.size(); ++i) {
    Component* c = pendingCreate_[i].Get();
    // Entries that fail this test are dropped with the queue, including components on inactive
    // nodes.
    if (!c || c->created_ || c->destroying_ || !c->node_->ActiveInHierarchy()) continue;
    CreateHooks(*c);
  }
  pendingCreate_.clear();
}

void Scene::RunPendingStarts() {
  // Starts made by start hooks run in the same pass. A component switched
  // off before its start leaves the queue: switching it on (SetEnabled or
  // its node's activation) queues it again.
  for (int pass = 0; pass < 16 && !pendingStart_.empty(); ++pass) {
    std::vector<Ref<Component>> list;
    // Swapped out so that start hooks can queue more without disturbing this loop. Whatever is
    // still queued after 16 rounds waits for the next call.
    list.swap(pendingStart_);
    for (auto& r : list) {
      Component* c = r.Get();
      if (!c || c->started_ || c->destroying_ || !c->IsActiveAndEnabled()) continue;
      // Set before OnStart, so a second queue entry for the same component is skipped. The hook
      // passes also ignore a component until this is set.
      c->started_ = true;
      c->OnStart();
    }
  }
}

void Scene::FlushDestroyed(double now) {
  now_ = now;
  // Hooks run by the destruction may destroy more; those due now go too.
  for (int pass = 0; pass < 8; ++pass) {
    std::vector<Ref<Object>> due;
    std::vector<Doomed> keep;
    for (auto& d : doomed_) {
      if (!d.object) continue;
      if (d.due <= now) {
        due.push_back(d.object);
      } else {
        keep.push_back(d);
      }
    }
    // Done before any deletion, so that a Destroy called from a hook adds to the new queue and is
    // seen in the next round. What is left after 8 rounds stays for the next flush.
    doomed_.swap(keep);
    if (due.empty()) break;
    for (auto& r : due) {
      Object* o = r.Get();
      // An earlier deletion in this batch may have taken it along, as when a node and one of its
      // components are both due.
      if (!o) continue;
      if (auto* n = dynamic_cast<SceneNode*>(o)) {
        DeleteNode(n);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        DeleteComponent(c);
      }
    }
  }
  if (requestedLoad_ >= 0) {
    int index = requestedLoad_;
    // Cleared before loading, so a Load called by the builder or a hook stands as a new request
    // for the next flush.
    requestedLoad_ = -1;
    LoadNow(index);
  }
  Compact();
}

// --- Scene loading -----------------------------------------------------------

void Scene::Register(int buildIndex, std::string name, Builder builder) {
  Registry()[buildIndex] = {std::move(name), std::move(builder)};
}

bool Scene::IsRegistered(int buildIndex) { return Registry().count(buildIndex) != 0; }

int Scene::IndexOf(const std::string& name) {
  // Walks in rising build index, so of two scenes with the same name the lower index is returned.
  for (auto& [i, r] : Registry())
    if (r.name == name) return i;
  return -1;
}

void Scene::Load(int buildIndex) {
  if (!IsRegistered(buildIndex)) {
    Log::Warning("No scene with build index " + std::to_string(buildIndex));
    return;
  }
  // The last valid request in a frame wins; an unknown index leaves an earlier request standing.
  requestedLoad_ = buildIndex;
}

void Scene::LoadNow(int buildIndex) {
  auto it = Registry().find(buildIndex);
  if (it == Registry().end()) {
    Log::Warning("No scene with build index " + std::to_string(buildIndex));
    return;
  }
  // Set before the old nodes go, so their teardown hooks already read the new index. Loading
  // straight from a builder leaves the index as it was.
  activeIndex_ = buildIndex;
  Builder b = it->second.builder;  // the builder may register scenes itself
  LoadNow(b);
}

void Scene::LoadNow(const Builder& builder) {
  // Everything not kept across loads goes, at once, including nodes that
  // destroy hooks make meanwhile (a bounded number of rounds).
  for (int round = 0; round < 8; ++round) {
    // Collected first, because DeleteNode erases from roots_ and would upset a loop over it.
    std::vector<SceneNode*> gone;
    for (auto& r : roots_)
      if (!r->persistent_) gone.push_back(r.get());
    if (gone.empty()) break;
    for (SceneNode* n : gone) DeleteNode(n);
  }
  templates_.clear();
  // Entries for deleted objects go, while delayed destruction of nodes kept across the load stays
  // queued with its due time.
  doomed_.erase(std::remove_if(doomed_.begin(), doomed_.end(), [](const Doomed& d) { return !d.object; }),
                doomed_.end());
  BuildScene(builder);
}

void Scene::BuildScene(const Builder& b) {
  ++loading_;
  b(*this);
  --loading_;
  // Runs after the loading count is lowered, so copies that creation hooks make get their own
  // creation hooks at once instead of being queued.
  RunPendingCreates();
}
