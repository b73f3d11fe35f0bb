/*
 * Keeps the nodes of the scene tree: who owns whom, which nodes are active, and where they stand
 * in the world. Setters change a node's own field and then raise one of the scene's counters:
 * hierarchyVersion_ for structure, layer and active flag, lookupVersion_ for tags, transformClock_
 * for transforms. World values are not pushed down to children; they are worked out on request by
 * walking parent_, and FreshCache uses the counters to decide whether kept results still hold.
 * SetActive and SetParent compare ActiveInHierarchy before and after, and DeliverActivation turns
 * a real difference into component hooks.
 */
#include "core/scene/SceneNode.h"

#include <algorithm>

#include "core/platform/Log.h"
#include "core/routine/RoutineScheduler.h"
#include "core/scene/Component.h"
#include "core/scene/Scene.h"

SceneNode::SceneNode(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneNode::~SceneNode() {
  // Children first, then our components; each component unhooks itself.
  children_.clear();
  components_.clear();
}

bool SceneNode::IsGone(const Component* c) { return c->IsDestroying(); }

void SceneNode::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Warning("Layer " + std::to_string(layer) + " refused for node " + name_ + ": layers are 0 to 31");
    return;
  }
  if (layer_ != layer) {
    layer_ = layer;
    scene_->hierarchyVersion_++;
  }
}

void SceneNode::SetTag(std::string t) {
  if (t == tag_) return;
  tag_ = std::move(t);
  scene_->lookupVersion_++;
}

// An ancestor that is off turns off what is below it, whatever the flags there say. Only this
// node's own template flag is read; SetParent refuses to mix templates with live nodes.
bool SceneNode::ActiveInHierarchy() const {
  for (const SceneNode* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return !isTemplate_;
}

void SceneNode::SetActive(bool on) {
  if (active_ == on) return;
  // Under a switched-off parent both reads give false, so no hook runs; the new flag counts once
  // the parent comes on.
  bool before = ActiveInHierarchy();
  active_ = on;
  bool after = ActiveInHierarchy();
  scene_->hierarchyVersion_++;
  if (before != after) DeliverActivation(after);
}

// Lists the nodes first and calls hooks afterwards, since a hook may add, move or destroy nodes.
// The list holds Refs so that a node deleted on the way is noticed.
void SceneNode::DeliverActivation(bool nowActive) {
  // Only nodes whose own flag is on change state with their ancestor.
  std::vector<Ref<SceneNode>> nodes;
  VisitSubtree([&](SceneNode& n) {
    // The starting node passes even when its flag is now off, as that is the change being
    // delivered. A descendant that is off by itself was inactive already, and so was its subtree.
    if (&n != this && !n.active_) return false;
    nodes.emplace_back(&n);
    return true;
  });
  for (const Ref<SceneNode>& alive : nodes) {
    SceneNode* n = alive.Get();
    if (!n) continue;
    // A hook may switch a node of the list (or this one) back: it then
    // hears nothing more of this change.
    for (size_t i = 0; alive && n->ActiveInHierarchy() == nowActive && i < n->components_.size(); ++i) {
      // Fetched by index, with the size read anew each turn: a hook may attach components and so
      // move the vector's storage.
      Component* c = n->components_[i].get();
      if (c->IsDestroying()) continue;
      if (nowActive) {
        if (!c->created_) {
          if (scene_->loading_) {
            scene_->pendingCreate_.push_back(Ref<Component>(c));
          } else {
            scene_->CreateHooks(*c);
          }
        } else if (c->enabled_ && !c->wasActive_) {
          // Recorded before the hook, so that if OnEnable switches the node off again, the nested
          // delivery sees the component as active and calls OnDisable.
          scene_->SetWasActive(*c, true);
          c->OnEnable();
          if (!c->started_) scene_->pendingStart_.push_back(Ref<Component>(c));
        }
      } else {
        // Comes before the wasActive_ test, so routines end for a disabled component too.
        if (auto* s = scene_->Routines()) s->StopAllOf(c);
        if (c->wasActive_) {
          scene_->SetWasActive(*c, false);
          c->OnDisable();
        }
      }
    }
  }
}

SceneNode& SceneNode::Root() {
  SceneNode* n = this;
  while (n->parent_) n = n->parent_;
  return *n;
}

std::vector<SceneNode*> SceneNode::Children() const {
  std::vector<SceneNode*> out;
  out.reserve(children_.size());
  for (auto& c : children_) out.push_back(c.get());
  return out;
}

std::vector<SceneNode*> SceneNode::LiveChildren() const {
  std::vector<SceneNode*> out;
  for (auto& c : children_)
    if (!c->IsDestroying()) out.push_back(c.get());
  return out;
}

// The first match in child order wins. Unlike LiveChildren, this also finds a child that is being
// destroyed.
SceneNode* SceneNode::FindChild(const std::string& name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

bool SceneNode::IsDescendantOf(const SceneNode& other) const {
  for (const SceneNode* n = parent_; n; n = n->parent_)
    if (n == &other) return true;
  return false;
}

// A node missing from its list also gives 0, the same answer as for the first place.
size_t SceneNode::SiblingIndex() const {
  const auto& list = scene_->SiblingsOf(*this);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  return 0;
}

void SceneNode::SetSiblingIndex(size_t index) {
  auto& list = scene_->SiblingsOf(*this);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  const size_t from = size_t(it - list.begin());
  // The list holds at least this node, so size() - 1 cannot wrap.
  index = std::min(index, list.size() - 1);
  if (from == index) return;
  std::unique_ptr<SceneNode> self = std::move(*it);
  // The index counts places after the removal: moving A to 2 in A B C D leaves B C D, then gives B
  // C A D.
  list.erase(it);
  list.insert(list.begin() + std::ptrdiff_t(index), std::move(self));
  scene_->hierarchyVersion_++;
}

void SceneNode::SetParent(SceneNode* parent, bool keepWorld) {
  if (parent == parent_) return;
  // A cycle would make each loop up the parent_ chain endless.
  if (parent == this || (parent && parent->IsDescendantOf(*this))) {
    Log::Warning("Node " + name_ + " cannot become a child of itself or of its own descendant");
    return;
  }
  if (parent && parent->isTemplate_ != isTemplate_) {
    Log::Warning("Node " + name_ + " cannot move between a template and the live scene");
    return;
  }
  // Activity and world pose are read while the old parent is still in place; later they would go
  // through the new chain.
  bool before = ActiveInHierarchy();
  Vec3 wp = Position();
  Quat wr = Rotation();
  Vec3 ws = LossyScale();
  std::unique_ptr<SceneNode> self = scene_->Detach(this);
  if (!self) return;
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
  } else if (isTemplate_) {
    scene_->templates_.push_back(std::move(self));
  } else {
    scene_->roots_.push_back(std::move(self));
  }
  if (keepWorld) {
    // These setters convert through parent_, so the new parent has to be set by now.
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent ? parent->LossyScale() : Vec3(1);
    Vec3 ls;
    // World scale 6 under a parent scale of 2 becomes local 3. Under a parent scale of 0 the
    // division is skipped, as SetLocalScale would refuse its result.
    for (int i = 0; i < 3; ++i) ls[i] = ps[i] != 0 ? ws[i] / ps[i] : ws[i];
    SetLocalScale(ls);
  }
  // Needed without keepWorld too: no setter ran then, yet the world pose differs under the new
  // parent.
  MarkTransformChanged();
  scene_->hierarchyVersion_++;
  bool after = ActiveInHierarchy();
  if (before != after) DeliverActivation(after);
}

void SceneNode::MarkTransformChanged() { transformVersion_ = ++scene_->transformClock_; }

void SceneNode::SetLocalPosition(const Vec3& p) {
  if (!math::IsFinite(p)) {
    Log::Warning("Non-finite position refused for node " + name_);
    return;
  }
  localPos_ = p;
  MarkTransformChanged();
}

void SceneNode::SetLocalRotation(const Quat& q) {
  // A near-zero quaternion names no rotation, so the old one stays.
  if (!math::IsFinite(q) || !(glm::length(q) > 1e-12f)) {
    Log::Warning("Invalid rotation refused for node " + name_);
    return;
  }
  localRot_ = glm::normalize(q);
  MarkTransformChanged();
}

void SceneNode::SetLocalScale(const Vec3& s) {
  if (!math::IsFinite(s)) {
    Log::Warning("Non-finite scale refused for node " + name_);
    return;
  }
  localScale_ = s;
  MarkTransformChanged();
}

SceneNode::WorldCache& SceneNode::FreshCache() const {
  // Asked many times a step for the same nodes (poses, contacts, labels):
  // the walk up the chain that checks the kept parts is far cheaper than
  // the products, and needs no repeating while nothing in the scene has
  // moved or changed parent since it last ran.
  if (cache_.depth >= 0 && cache_.checkedClock == scene_->transformClock_ &&
      cache_.checkedHierarchy == scene_->hierarchyVersion_)
    return cache_;
  cache_.checkedClock = scene_->transformClock_;
  cache_.checkedHierarchy = scene_->hierarchyVersion_;
  int depth = 0;
  // With own version 5, a parent at 9 and a cache filled at clock 7, newest is 9 and the kept
  // parts are dropped.
  uint64_t newest = transformVersion_;
  for (const SceneNode* n = parent_; n; n = n->parent_) {
    ++depth;
    newest = std::max(newest, n->transformVersion_);
  }
  // The initial depth of -1 matches no real chain, so the first call always fills in the clock
  // here.
  if (depth != cache_.depth || newest > cache_.clock) {
    cache_.depth = depth;
    cache_.clock = scene_->transformClock_;
    cache_.hasWorld = cache_.hasInverse = cache_.hasRotation = false;
  }
  return cache_;
}

Mat4 SceneNode::LocalToWorld() const {
  WorldCache& c = FreshCache();
  if (!c.hasWorld) {
    Mat4 m = LocalMatrix();
    // Each parent's matrix goes on the left: a point passes through this node first and the root
    // last.
    for (const SceneNode* n = parent_; n; n = n->parent_) m = n->LocalMatrix() * m;
    c.world = m;
    c.hasWorld = true;
  }
  return c.world;
}

Mat4 SceneNode::WorldToLocal() const {
  const Mat4 world = LocalToWorld();
  WorldCache& c = cache_;  // fresh: LocalToWorld just checked it
  if (!c.hasInverse) {
    c.inverse = glm::inverse(world);
    c.hasInverse = true;
  }
  return c.inverse;
}

Vec3 SceneNode::Position() const {
  if (!parent_) return localPos_;
  return Vec3(parent_->LocalToWorld() * Vec4(localPos_, 1));
}

Quat SceneNode::Rotation() const {
  WorldCache& c = FreshCache();
  if (!c.hasRotation) {
    Quat q = localRot_;
    // Multiplied from the quaternions rather than read off the matrix, so scale cannot disturb it.
    for (const SceneNode* n = parent_; n; n = n->parent_) q = n->localRot_ * q;
    c.rotation = q;
    c.hasRotation = true;
  }
  return c.rotation;
}

Vec3 SceneNode::LossyScale() const { return math::ScaleOf(LocalToWorld()); }

void SceneNode::SetPosition(const Vec3& p) {
  // SetLocalPosition refuses what is not finite, before or after the
  // parent's inverse.
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void SceneNode::SetRotation(const Quat& q) {
  // World rotation is parent times local, hence the inverse on the left: a parent at 90 degrees
  // and a wanted 120 about the same axis give local 30.
  SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

void SceneNode::RotateLocal(const Vec3& axis, float degrees) {
  // Multiplying on the right turns about the node's own axes; RotateWorld multiplies on the left.
  SetLocalRotation(localRot_ * math::AngleAxis(degrees, axis));
}

void SceneNode::RotateWorld(const Vec3& axis, float degrees) {
  SetRotation(math::AngleAxis(degrees, axis) * Rotation());
}

void SceneNode::LookAt(const Vec3& target, const Vec3& up) {
  Vec3 f = target - Position();
  if (glm::length(f) < 1e-9f) return;
  SetRotation(math::LookRotation(f, up));
}

// The component knows its node and is owned by it before a hook can run. The reference survives
// growth of the vector, which moves only the pointers.
Component& SceneNode::Attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  c->node_ = this;
  components_.push_back(std::move(c));
  if (isTemplate_) {
    hookMask_ |= ref.hooks_;
    return ref;
  }
  scene_->Track(ref);
  scene_->hierarchyVersion_++;
  // On an inactive node the creation hooks wait: DeliverActivation runs them when the node first
  // becomes active.
  if (ActiveInHierarchy()) {
    if (scene_->loading_) {
      scene_->pendingCreate_.push_back(Ref<Component>(&ref));
    } else {
      scene_->CreateHooks(ref);
    }
  }
  return ref;
}

void SceneNode::VisitSubtree(const std::function<bool(SceneNode&)>& fn) const {
  // Children are visited by index: a visitor may add children.
  if (!fn(const_cast<SceneNode&>(*this))) return;
  // A child appended during the walk is visited too, but moving one away shifts the rest down and
  // one is passed over.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->VisitSubtree(fn);
}
