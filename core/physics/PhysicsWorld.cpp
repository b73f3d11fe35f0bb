#include "core/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "core/engine/Engine.h"
#include "core/physics/BodySlot.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/BulletMath.h"
#include "core/physics/Collider.h"
#include "core/physics/ColliderSlot.h"
#include "core/physics/Collision.h"
#include "core/physics/ContactTracker.h"
#include "core/physics/PhysicsDispatcher.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"

using physics::FromBt;
using physics::ToBt;

// Every engine gets a physics world.
static SystemRegistration reg("physics", [](Engine& e) { e.SetPhysics(std::make_unique<PhysicsWorld>()); });

namespace {

// Sum of the transform versions of `n` and its ancestors below `stop`.
// Versions only grow, so the sum changes whenever one of them moves.
uint64_t ChainVersion(const SceneNode* n, const SceneNode* stop) {
  uint64_t v = 0;
  for (; n && n != stop; n = n->Parent()) v += n->TransformVersion() + 1;
  return v;
}

constexpr float kMinHalfExtent = 0.005f;

Vec3 Abs(const Vec3& v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

bool SameVec(const Vec3& a, const Vec3& b, float eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// The box of a collider in its node's world frame: centre, rotation and
// half extents with the world scale applied.
struct WorldBox {
  Vec3 center;
  Quat rotation;
  Vec3 half;
};

WorldBox BoxOf(const BoxCollider& box) {
  const SceneNode& n = box.Node();
  Mat4 m = n.LocalToWorld();
  WorldBox w;
  w.center = Vec3(m * Vec4(box.Center(), 1));
  w.rotation = n.Rotation();
  w.half = Abs(box.Size()) * Abs(math::ScaleOf(m)) * 0.5f;
  return w;
}

bool IsFiniteBox(const WorldBox& b) {
  return math::IsFinite(b.center) && math::IsFinite(b.rotation) && math::IsFinite(b.half);
}

btTransform Pose(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// The layer-and-ownership filter for pairs of collision objects.
struct PairFilter final : btOverlapFilterCallback {
  const std::array<uint32_t, 32>* matrix = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<const ProxyInfo*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<const ProxyInfo*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (!a || !b || !a->layers || !b->layers) return false;
    if (a->body && a->body == b->body) return false;  // a body never meets itself
    if (a->group && a->group == b->group) return false;  // parts of one group never meet
    if (!a->body && !b->body) return false;           // two static colliders never meet
    // Solid contacts need something simulated on one side.
    if (!a->trigger && !b->trigger && !a->dynamic && !b->dynamic) return false;
    for (uint32_t bits = a->layers; bits; bits &= bits - 1) {
      int layer = __builtin_ctz(bits);
      if ((*matrix)[layer] & b->layers) return true;
    }
    return false;
  }
};

// Children of compounds are filtered by their own layers.
bool ChildPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderSlot*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderSlot*>(s1->getUserPointer());
  return !a || !b || a->Meets(*b);
}

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  ContactTracker contacts;  // before the dispatcher, which hands it trigger overlaps
  PhysicsDispatcher dispatcher{&config, contacts};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btEmptyShape emptyShape;
  PairFilter filter;

  std::array<uint32_t, 32> matrix;
  Vec3 gravity{0, -9.81f, 0};
  std::vector<std::unique_ptr<BodySlot>> bodies;
  std::vector<std::unique_ptr<ColliderSlot>> colliders;
  std::unordered_map<const SceneNode*, BodySlot*> bodyByNode;
  std::vector<ContactTracker::Event> delivering;
  std::vector<ContactPoint> deliveringPoints;
  std::vector<Ref<Component>> deliveringTargets;  // DeliverSide's
  std::vector<const btDbvtNode*> queryNodes;  // kept between queries
  std::vector<const ColliderSlot*> queryHits;

  Scene* scene = nullptr;
  uint64_t seenHierarchy = ~0ull;
  bool membershipDirty = true;
  bool refilter = false;
  uint32_t nextId = 1;

  Impl() {
    matrix.fill(0xFFFFFFFFu);
    filter.matrix = &matrix;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(ToBt(gravity));
    // Static objects are moved by hand (with their bounding box); the rest
    // never sleeps, so Bullet updates them every step.
    world.setForceUpdateAllAabbs(false);
    gCompoundChildShapePairCallback = &ChildPairFilter;
    gCompoundCompoundChildShapePairCallback = &ChildPairFilter;
  }

  ~Impl() {
    for (auto& b : bodies) {
      RemoveFromWorld(*b);
      if (RigidBody* rb = b->component.Get()) rb->SetHandle(nullptr);
    }
    for (auto& c : colliders) {
      RemoveStatic(*c);
      if (Collider* col = c->component.Get()) col->SetHandle(nullptr);
    }
    bodies.clear();
    colliders.clear();
  }

  // --- Membership ------------------------------------------------------------

  BodySlot* FindOwner(const SceneNode* n) const {
    for (; n; n = n->Parent()) {
      auto it = bodyByNode.find(n);
      // A body removed this frame from a node that stays no longer gathers
      // colliders; one going with its whole node keeps them to the end.
      if (it == bodyByNode.end()) continue;
      const RigidBody* rb = it->second->raw;
      if (!rb->IsDestroying() || rb->Node().IsDestroying()) return it->second;
    }
    return nullptr;
  }

  void RemoveFromWorld(BodySlot& b) {
    if (b.inWorld) world.removeRigidBody(b.body.get());
    if (b.triggerInWorld) world.removeCollisionObject(b.triggerObject.get());
    b.inWorld = b.triggerInWorld = false;
  }

  void RemoveStatic(ColliderSlot& c) {
    if (c.inWorld) world.removeCollisionObject(c.object.get());
    c.inWorld = false;
  }

  // Takes a collider off its body or out of the world, so its shape may
  // change or go.
  void Unplace(ColliderSlot& c) {
    if (BodySlot* b = c.owner) {
      RemoveFromWorld(*b);
      if (b->solid) b->solid->removeChildShape(c.shape.get());
      if (b->triggers) b->triggers->removeChildShape(c.shape.get());
      auto& list = b->colliders;
      list[c.ownerIndex] = list.back();
      list[c.ownerIndex]->ownerIndex = c.ownerIndex;
      list.pop_back();
      b->shapeDirty = true;
      c.owner = nullptr;
    } else {
      RemoveStatic(c);
    }
    c.assigned = false;
  }

  // Brings owners, layers and shapes up to date after the hierarchy, the
  // components or the settings changed. Runs before every step and query.
  void SyncMembership() {
    if (refilter) {
      refilter = false;
      for (auto& b : bodies) b->shapeDirty = true;
      for (auto& c : colliders)
        if (!c->owner) c->assigned = false;
    }
    if (scene && scene->HierarchyVersion() != seenHierarchy) {
      seenHierarchy = scene->HierarchyVersion();
      membershipDirty = true;
    }
    if (!membershipDirty) return;
    membershipDirty = false;
    for (auto& cp : colliders) {
      ColliderSlot& c = *cp;
      BodySlot* owner = FindOwner(c.node);
      const int layer = c.node->Layer();
      const bool trigger = c.raw->IsTrigger();
      if (c.assigned && owner == c.owner && layer == c.layer && trigger == c.trigger && !c.shapeDirty) continue;
      Unplace(c);
      c.layer = layer;
      c.trigger = trigger;
      if (owner) {
        c.owner = owner;
        c.ownerIndex = owner->colliders.size();
        owner->colliders.push_back(&c);
        owner->shapeDirty = true;
      }
      c.assigned = true;
      if (!owner) BuildStatic(c);
    }
    UpdateGroups();
    for (auto& b : bodies)
      if (b->shapeDirty) RebuildBody(*b);
  }

  // The group of each body: the id of the topmost body on its node or above
  // whose parts never touch, or none.
  uint32_t GroupOf(const BodySlot& b) const {
    uint32_t group = 0;
    for (const SceneNode* n = b.node; n; n = n->Parent()) {
      auto it = bodyByNode.find(n);
      if (it != bodyByNode.end() && it->second->partsApart) group = it->second->id;
    }
    return group;
  }

  // A body that changed group has its pairs found again with the new one;
  // bodies about to be rebuilt take theirs when they go back in.
  void UpdateGroups() {
    for (auto& bp : bodies) {
      BodySlot& b = *bp;
      const uint32_t group = GroupOf(b);
      if (group == b.group) continue;
      b.group = group;
      b.solidInfo.group = b.triggerInfo.group = group;
      if (b.shapeDirty) continue;
      if (b.inWorld) world.refreshBroadphaseProxy(b.body.get());
      if (b.triggerInWorld) world.refreshBroadphaseProxy(b.triggerObject.get());
    }
  }

  // Makes or resizes a collider's box; false when its size is unusable.
  bool EnsureShape(ColliderSlot& c, const Vec3& half) {
    if (!math::IsFinite(half)) return false;
    if (!c.shape || !SameVec(half, c.halfExtents, 1e-6f)) {
      // Bullet's box tests need some thickness: a flat or zero box gets a
      // few millimetres (queries keep the exact size).
      c.shape = std::make_unique<btBoxShape>(ToBt(glm::max(half, Vec3(kMinHalfExtent))));
      c.shape->setUserPointer(&c);
      c.halfExtents = half;
    }
    c.shapeDirty = false;
    return true;
  }

  void BuildStatic(ColliderSlot& c) {
    RemoveStatic(c);
    if (!c.box) return;
    WorldBox w = BoxOf(*c.box);
    c.chainVersion = ChainVersion(c.node, nullptr);
    if (!IsFiniteBox(w)) {
      Log::Warning("Collider on node " + c.node->Name() + " has a non-finite pose or size; left out of the world");
      return;
    }
    if (!EnsureShape(c, w.half)) return;
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setWorldTransform(Pose(w.center, w.rotation));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    c.object->forceActivationState(ISLAND_SLEEPING);
    c.info = ProxyInfo{};
    c.info.single = &c;
    c.info.layers = 1u << c.layer;
    c.info.trigger = c.trigger;
    c.object->setUserPointer(&c.info);
    world.addCollisionObject(c.object.get(), -1, -1);
    c.inWorld = true;
  }

  // The node's world pose, or its last valid one when it is not finite.
  bool NodePose(BodySlot& b, Vec3& pos, Quat& rot, Vec3& scale) {
    Mat4 m = b.node->LocalToWorld();
    pos = Vec3(m[3]);
    rot = b.node->Rotation();
    scale = Abs(math::ScaleOf(m));
    if (math::IsFinite(pos) && math::IsFinite(rot) && math::IsFinite(scale)) return true;
    Log::Warning("Node " + b.node->Name() + " has a non-finite pose; its body keeps its last valid state");
    pos = b.lastPos;
    rot = b.lastRot;
    return false;
  }

  void ApplySettings(BodySlot& b) {
    RigidBody& rb = *b.raw;
    btRigidBody& body = *b.body;
    const uint32_t k = rb.GetConstraints();
    body.setLinearFactor(btVector3((k & FreezePositionX) ? 0 : 1, (k & FreezePositionY) ? 0 : 1,
                                   (k & FreezePositionZ) ? 0 : 1));
    body.setAngularFactor(btVector3((k & FreezeRotationX) ? 0 : 1, (k & FreezeRotationY) ? 0 : 1,
                                    (k & FreezeRotationZ) ? 0 : 1));
    body.setGravity(rb.UseGravity() && !b.bulletKinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    if (b.bulletKinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
    } else {
      btVector3 inertia(0, 0, 0);
      if (b.solid && b.solid->getNumChildShapes() > 0) {
        b.solid->calculateLocalInertia(rb.Mass(), inertia);
      } else {
        inertia = btVector3(1, 1, 1) * (rb.Mass() / 6);  // a unit cube
      }
      body.setMassProps(rb.Mass(), inertia);
    }
    body.updateInertiaTensor();
  }

  // Remakes the compounds of a body from its colliders and puts it back in
  // the world at its node's pose, keeping its velocity.
  void RebuildBody(BodySlot& b) {
    RemoveFromWorld(b);
    b.shapeDirty = false;
    b.bulletKinematic = b.raw->FollowsNode();
    Vec3 pos, scale;
    Quat rot;
    NodePose(b, pos, rot, scale);
    b.scale = scale;
    b.chainVersion = ChainVersion(b.node, nullptr);
    const BodyBoxes boxes = CollectBoxes(b, pos, rot);
    BuildCompounds(b, boxes);
    AddSolid(b, pos, rot, boxes);
    if (b.triggers) AddTriggers(b, pos, rot, boxes.triggerLayers);
  }

  // A body's usable boxes in its node's frame, and the layers its solid
  // and trigger boxes are on.
  struct LocalBox {
    ColliderSlot* c;
    Vec3 pos;
    Quat rot;
  };
  struct BodyBoxes {
    std::vector<LocalBox> boxes;
    uint32_t solidLayers = 0, triggerLayers = 0;
    int solids = 0;
  };

  // Orders the body's colliders by id, takes their boxes into the node
  // frame (a box that is not finite is left out, with a warning) and sets
  // the centre of mass from the solid ones.
  BodyBoxes CollectBoxes(BodySlot& b, const Vec3& pos, const Quat& rot) {
    const Quat inv = glm::inverse(rot);
    std::sort(b.colliders.begin(), b.colliders.end(),
              [](const ColliderSlot* x, const ColliderSlot* y) { return x->id < y->id; });
    for (size_t i = 0; i < b.colliders.size(); ++i) b.colliders[i]->ownerIndex = i;

    BodyBoxes out;
    out.boxes.reserve(b.colliders.size());
    Vec3 weighted(0), plain(0);
    float volume = 0;
    for (ColliderSlot* c : b.colliders) {
      c->chainVersion = ChainVersion(c->node, b.node);
      if (!c->box) continue;
      WorldBox w = BoxOf(*c->box);
      if (!IsFiniteBox(w) || !EnsureShape(*c, w.half)) {
        Log::Warning("Collider on node " + c->node->Name() + " has a non-finite pose or size; left out of the world");
        continue;
      }
      LocalBox l{c, inv * (w.center - pos), glm::normalize(inv * w.rotation)};
      if (!math::IsFinite(l.pos) || !math::IsFinite(l.rot)) continue;
      out.boxes.push_back(l);
      if (c->trigger) {
        out.triggerLayers |= 1u << c->layer;
      } else {
        out.solidLayers |= 1u << c->layer;
        float v = 8 * w.half.x * w.half.y * w.half.z;
        weighted += l.pos * v;
        volume += v;
        plain += l.pos;
        ++out.solids;
      }
    }
    b.com = Vec3(0);
    if (!b.bulletKinematic && out.solids > 0) b.com = volume > 1e-9f ? weighted / volume : plain / float(out.solids);
    return out;
  }

  // The solid compound about the centre of mass; the trigger compound, when
  // there are triggers, about the node. Both keep a bounding-box tree of
  // their boxes (Bullet updates it as boxes are added and removed), so two
  // long arms test only the boxes that overlap instead of every box of one
  // against every box of the other.
  void BuildCompounds(BodySlot& b, const BodyBoxes& boxes) {
    const int n = int(boxes.boxes.size());
    b.solid = std::make_unique<btCompoundShape>(true, n);
    b.triggers = boxes.triggerLayers ? std::make_unique<btCompoundShape>(true, n) : nullptr;
    for (const LocalBox& l : boxes.boxes) {
      if (l.c->trigger) {
        b.triggers->addChildShape(Pose(l.pos, l.rot), l.c->shape.get());
      } else {
        b.solid->addChildShape(Pose(l.pos - b.com, l.rot), l.c->shape.get());
      }
    }
  }

  // Puts the rigid body in the world at the node's pose.
  void AddSolid(BodySlot& b, const Vec3& pos, const Quat& rot, const BodyBoxes& boxes) {
    btRigidBody& body = *b.body;
    body.setCollisionShape(boxes.solids > 0 ? static_cast<btCollisionShape*>(b.solid.get()) : &emptyShape);
    int flags = 0;
    if (b.bulletKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    ApplySettings(b);
    btTransform t = Pose(pos + rot * b.com, rot);
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
    body.setInterpolationLinearVelocity(body.getLinearVelocity());
    body.setInterpolationAngularVelocity(body.getAngularVelocity());
    body.forceActivationState(DISABLE_DEACTIVATION);
    b.solidInfo = ProxyInfo{};
    b.solidInfo.body = &b;
    b.solidInfo.compound = b.solid.get();
    b.solidInfo.layers = boxes.solidLayers;
    b.solidInfo.dynamic = !b.raw->IsKinematic();
    b.solidInfo.group = b.group;
    body.setUserPointer(&b.solidInfo);
    world.addRigidBody(&body, -1, -1);
    b.inWorld = true;
    b.lastPos = pos;
    b.lastRot = rot;
  }

  // Puts the body's trigger object, which moves with the node and pushes
  // nothing, in the world.
  void AddTriggers(BodySlot& b, const Vec3& pos, const Quat& rot, uint32_t triggerLayers) {
    if (!b.triggerObject) b.triggerObject = std::make_unique<btCollisionObject>();
    b.triggerObject->setCollisionShape(b.triggers.get());
    b.triggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                       btCollisionObject::CF_KINEMATIC_OBJECT);
    b.triggerObject->setWorldTransform(Pose(pos, rot));
    b.triggerObject->forceActivationState(DISABLE_DEACTIVATION);
    b.triggerInfo = ProxyInfo{};
    b.triggerInfo.body = &b;
    b.triggerInfo.compound = b.triggers.get();
    b.triggerInfo.layers = triggerLayers;
    b.triggerInfo.trigger = true;
    b.triggerInfo.dynamic = !b.raw->IsKinematic();
    b.triggerInfo.group = b.group;
    b.triggerObject->setUserPointer(&b.triggerInfo);
    world.addCollisionObject(b.triggerObject.get(), -1, -1);
    b.triggerInWorld = true;
  }

  // --- Poses -----------------------------------------------------------------

  void PlaceTriggers(BodySlot& b, const Vec3& pos, const Quat& rot) {
    if (b.triggerInWorld) b.triggerObject->setWorldTransform(Pose(pos, rot));
  }

  // Nodes moved since the last step carry their bodies and static
  // colliders along: dynamic bodies teleport keeping their velocity,
  // following bodies move (Bullet derives their velocity from the move).
  void PushPoses() {
    for (auto& bp : bodies) {
      BodySlot& b = *bp;
      for (ColliderSlot* c : b.colliders) {
        if (c->node != b.node && ChainVersion(c->node, b.node) != c->chainVersion) {
          b.shapeDirty = true;
          break;
        }
      }
      const uint64_t chain = ChainVersion(b.node, nullptr);
      if (!b.shapeDirty && chain == b.chainVersion) continue;
      Vec3 pos, scale;
      Quat rot;
      if (!NodePose(b, pos, rot, scale)) {
        b.chainVersion = chain;
        continue;
      }
      if (b.shapeDirty || !SameVec(scale, b.scale, 1e-5f)) {
        RebuildBody(b);
        continue;
      }
      b.chainVersion = chain;
      btTransform t = Pose(pos + rot * b.com, rot);
      b.body->setWorldTransform(t);
      if (!b.bulletKinematic) b.body->setInterpolationWorldTransform(t);
      PlaceTriggers(b, pos, rot);
      b.lastPos = pos;
      b.lastRot = rot;
    }
    for (auto& cp : colliders) {
      ColliderSlot& c = *cp;
      if (c.owner || !c.assigned) continue;
      if (ChainVersion(c.node, nullptr) == c.chainVersion) continue;
      WorldBox w = c.box ? BoxOf(*c.box) : WorldBox{};
      if (!c.inWorld || !SameVec(w.half, c.halfExtents, 1e-6f)) {
        BuildStatic(c);
        continue;
      }
      c.chainVersion = ChainVersion(c.node, nullptr);
      if (!IsFiniteBox(w)) continue;
      c.object->setWorldTransform(Pose(w.center, w.rotation));
      world.updateSingleAabb(c.object.get());
    }
  }

  // Dynamic bodies write their pose to their nodes.
  void PullPoses() {
    for (auto& bp : bodies) {
      BodySlot& b = *bp;
      if (!b.inWorld || b.bulletKinematic) continue;
      btRigidBody& body = *b.body;
      const btTransform& t = body.getWorldTransform();
      if (!physics::IsFinite(t) || !physics::IsFinite(body.getLinearVelocity()) ||
          !physics::IsFinite(body.getAngularVelocity())) {
        Log::Warning("Body on node " + b.node->Name() + " left the finite numbers; restored to its last valid state");
        btTransform back = Pose(b.lastPos + b.lastRot * b.com, b.lastRot);
        body.setWorldTransform(back);
        body.setInterpolationWorldTransform(back);
        body.setLinearVelocity(b.lastVelocity);
        body.setAngularVelocity(b.lastAngular);
        body.clearForces();
        continue;
      }
      b.lastVelocity = body.getLinearVelocity();
      b.lastAngular = body.getAngularVelocity();
      Quat rot = glm::normalize(FromBt(t.getRotation()));
      Vec3 pos = FromBt(t.getOrigin()) - rot * b.com;
      if (pos != b.lastPos || rot != b.lastRot) {
        b.node->SetPosition(pos);
        b.node->SetRotation(rot);
        b.lastPos = pos;
        b.lastRot = rot;
        PlaceTriggers(b, pos, rot);
      }
      b.chainVersion = ChainVersion(b.node, nullptr);
    }
  }

  // --- Delivery --------------------------------------------------------------

  // Hooks go to every component of the collider's node and of its body's
  // node that overrides the hook, enabled or not (as contact messages do in
  // common engines), but not to components being destroyed or on nodes
  // switched off.
  void DeliverSide(const ContactTracker::Event& e, bool sideA) {
    Collider* self = (sideA ? e.a : e.b).Get();
    const Ref<Collider>& otherRef = sideA ? e.b : e.a;
    if (!self || !otherRef || self->IsDestroying() || !self->IsActiveAndEnabled()) return;
    SceneNode* own = &self->Node();
    RigidBody* body = (sideA ? e.bodyA : e.bodyB).Get();
    SceneNode* bodyNode = body && &body->Node() != own ? &body->Node() : nullptr;
    const ComponentHook hook = e.trigger ? kHookTrigger : kHookCollision;
    // Delivery does not nest (hooks never deliver), so one list serves
    // every side.
    std::vector<Ref<Component>>& targets = deliveringTargets;
    targets.clear();
    for (SceneNode* n : {own, bodyNode}) {
      if (!n || !n->MayHandle(hook)) continue;
      for (auto& c : n->Components())
        if (!c->IsDestroying() && c->Handles(hook)) targets.emplace_back(c.get());
    }
    if (targets.empty()) return;
    Collision hit;
    if (!e.trigger) {
      Collider* other = otherRef.Get();
      hit.collider = otherRef;
      hit.rigidbody = sideA ? e.bodyB : e.bodyA;
      hit.node = &other->Node();
      hit.thisCollider = self;
      hit.contacts.assign(deliveringPoints.begin() + e.firstPoint,
                          deliveringPoints.begin() + e.firstPoint + e.pointCount);
      if (!sideA)
        for (auto& p : hit.contacts) p.normal = -p.normal;
    }
    for (auto& r : targets) {
      Component* c = r.Get();
      Collider* other = otherRef.Get();
      if (!other) return;
      if (!c || c->IsDestroying() || !c->Node().ActiveInHierarchy()) continue;
      if (e.trigger) {
        c->OnTrigger(*other);
      } else {
        c->OnCollision(hit);
      }
    }
  }
};

// --- PhysicsWorld ----------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Of(const Engine& engine) { return dynamic_cast<PhysicsWorld*>(engine.Physics()); }

PhysicsWorld* PhysicsWorld::Of(const Component& c) {
  Engine* e = c.Node().GetScene().GetEngine();
  return e ? dynamic_cast<PhysicsWorld*>(e->Physics()) : nullptr;
}

void PhysicsWorld::Step(float dt) {
  if (!std::isfinite(dt) || dt <= 0) {
    Log::Warning("Physics step of " + std::to_string(dt) + " s refused");
    return;
  }
  Impl& w = *impl_;
  w.SyncMembership();
  w.PushPoses();
  w.contacts.BeginStep();
  w.world.stepSimulation(dt, 0, dt);
  w.PullPoses();
  w.contacts.Collect(w.dispatcher);
}

void PhysicsWorld::DeliverContacts() {
  Impl& w = *impl_;
  if (w.contacts.Events().empty()) return;
  // Hooks may step nothing, but they may query and change the world: work
  // on a copy of this step's events.
  w.contacts.TakeEvents(w.delivering, w.deliveringPoints);
  for (const auto& e : w.delivering) {
    w.DeliverSide(e, true);
    w.DeliverSide(e, false);
  }
  w.delivering.clear();
  w.deliveringTargets.clear();
}

int PhysicsWorld::BodyCount() const { return int(impl_->bodies.size()); }

size_t PhysicsWorld::TouchingPairs() const { return impl_->contacts.TouchingPairs(); }

Vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const Vec3& g) {
  if (!math::IsFinite(g)) {
    Log::Warning("Non-finite gravity refused");
    return;
  }
  impl_->gravity = g;
  impl_->world.setGravity(ToBt(g));
  for (auto& b : impl_->bodies) impl_->ApplySettings(*b);
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Warning("Layers " + std::to_string(a) + " and " + std::to_string(b) + " refused: layers are 0 to 31");
    return;
  }
  auto& m = impl_->matrix;
  uint32_t before = m[a];
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  if (m[a] != before) {
    // Pairs Bullet already keeps were filtered with the old matrix.
    impl_->refilter = true;
    impl_->membershipDirty = true;
  }
}

void PhysicsWorld::SetFullTriggerContacts(bool on) {
  if (on == impl_->dispatcher.FullTriggerContacts()) return;
  impl_->dispatcher.SetFullTriggerContacts(on);
  // Pairs Bullet already keeps hold the other kind of test.
  impl_->refilter = true;
  impl_->membershipDirty = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->matrix[a] >> b) & 1u;
}

// Calls `hit` with each collider box within `radius` of `center` on the
// layers of `layerMask` (a collider may come more than once), until `hit`
// returns false. The order is the broadphase trees' and not part of the
// contract: both callers ask order-free questions. The caller has checked
// the arguments.
template <class Hit>
static void SphereHits(PhysicsWorld::Impl& w, const Vec3& center, float radius, uint32_t layerMask, Hit&& hit) {
  w.SyncMembership();
  auto near = [&](const ColliderSlot* c, const btTransform& t) {
    if (!c || !((layerMask >> c->layer) & 1u)) return false;
    // Distance from the centre to the box, in the box's frame.
    btVector3 local = t.invXform(ToBt(center));
    Vec3 p = FromBt(local);
    Vec3 h = c->halfExtents;
    Vec3 q = glm::clamp(p, -h, h);
    Vec3 d = p - q;
    return glm::dot(d, d) <= radius * radius;
  };
  // False once `hit` has asked to stop.
  auto visit = [&](const btCollisionObject* o) {
    auto* info = static_cast<const ProxyInfo*>(o->getUserPointer());
    if (!info || !(info->layers & layerMask)) return true;
    const btTransform& t = o->getWorldTransform();
    if (info->single) return !near(info->single, t) || hit(info->single);
    if (!info->compound) return true;
    for (int i = 0; i < info->compound->getNumChildShapes(); ++i) {
      auto* c = static_cast<const ColliderSlot*>(info->compound->getChildShape(i)->getUserPointer());
      if (near(c, t * info->compound->getChildTransform(i)) && !hit(c)) return false;
    }
    return true;
  };
  // The broadphase's own box query, but walked here so that it stops at
  // the first answer and keeps its stack between queries. The tree of
  // objects that stayed put (the floor, mostly) first: the ground under a
  // fighter is found there at once, while the tree of moving objects is
  // thick with arms around a crowd's feet.
  const btVector3 r(radius, radius, radius);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(ToBt(center) - r, ToBt(center) + r);
  std::vector<const btDbvtNode*>& stack = w.queryNodes;
  for (const btDbvt* tree : {&w.broadphase.m_sets[1], &w.broadphase.m_sets[0]}) {
    stack.clear();
    if (tree->m_root) stack.push_back(tree->m_root);
    while (!stack.empty()) {
      const btDbvtNode* n = stack.back();
      stack.pop_back();
      if (!Intersect(n->volume, bounds)) continue;
      if (n->isinternal()) {
        stack.push_back(n->childs[0]);
        stack.push_back(n->childs[1]);
      } else if (!visit(static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(n->data)->m_clientObject))) {
        return;
      }
    }
  }
}

static bool SphereRefused(const Vec3& center, float radius) {
  if (math::IsFinite(center) && std::isfinite(radius) && radius >= 0) return false;
  Log::Warning("Sphere query with a non-finite centre or a bad radius refused");
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask) {
  std::vector<Collider*> out;
  if (SphereRefused(center, radius)) return out;
  Impl& w = *impl_;
  std::vector<const ColliderSlot*>& hits = w.queryHits;
  hits.clear();
  SphereHits(w, center, radius, layerMask, [&](const ColliderSlot* c) {
    hits.push_back(c);
    return true;
  });
  std::sort(hits.begin(), hits.end(), [](const ColliderSlot* a, const ColliderSlot* b) { return a->id < b->id; });
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  out.reserve(hits.size());
  for (const ColliderSlot* c : hits) out.push_back(c->raw);
  return out;
}

bool PhysicsWorld::AnyInSphere(const Vec3& center, float radius, uint32_t layerMask) {
  if (SphereRefused(center, radius)) return false;
  bool any = false;
  SphereHits(*impl_, center, radius, layerMask, [&](const ColliderSlot*) {
    any = true;
    return false;
  });
  return any;
}

void PhysicsWorld::ForEachColliderBox(const BoxVisitor& visit) {
  Impl& w = *impl_;
  w.SyncMembership();
  auto emit = [&](const ColliderSlot* c, const btTransform& t) {
    if (c && c->raw) visit(*c->raw, FromBt(t.getOrigin()), FromBt(t.getRotation()), c->halfExtents);
  };
  for (auto& c : w.colliders)
    if (!c->owner && c->inWorld) emit(c.get(), c->object->getWorldTransform());
  for (auto& b : w.bodies) {
    for (auto* info : {&b->solidInfo, &b->triggerInfo}) {
      const btCollisionObject* o = info == &b->solidInfo ? static_cast<btCollisionObject*>(b->body.get())
                                                         : b->triggerObject.get();
      if (!info->compound || !o || !(info == &b->solidInfo ? b->inWorld : b->triggerInWorld)) continue;
      for (int i = 0; i < info->compound->getNumChildShapes(); ++i)
        emit(static_cast<const ColliderSlot*>(info->compound->getChildShape(i)->getUserPointer()),
             o->getWorldTransform() * info->compound->getChildTransform(i));
    }
  }
}

void PhysicsWorld::AddBody(RigidBody& rb) {
  if (rb.Handle()) return;
  Impl& w = *impl_;
  SceneNode& node = rb.Node();
  if (w.bodyByNode.count(&node)) {
    Log::Warning("Node " + node.Name() + " already has a rigid body; the second one is ignored");
    return;
  }
  if (!w.scene) w.scene = &node.GetScene();
  auto slot = std::make_unique<BodySlot>();
  BodySlot& b = *slot;
  b.component = &rb;
  b.raw = &rb;
  b.node = &node;
  b.id = w.nextId++;
  b.index = w.bodies.size();
  b.partsApart = rb.PartsNeverTouch();
  btRigidBody::btRigidBodyConstructionInfo info(rb.Mass(), nullptr, &w.emptyShape);
  info.m_angularDamping = 0.05f;
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setLinearVelocity(ToBt(rb.Velocity()));
  b.body->setAngularVelocity(ToBt(rb.AngularVelocity()));
  w.bodyByNode[&node] = &b;
  w.bodies.push_back(std::move(slot));
  rb.SetHandle(&b);
  w.membershipDirty = true;
}

void PhysicsWorld::RemoveBody(RigidBody& rb) {
  auto* b = static_cast<BodySlot*>(rb.Handle());
  if (!b) return;
  Impl& w = *impl_;
  w.RemoveFromWorld(*b);
  // Its colliders fall to the next body up, or become static.
  for (ColliderSlot* c : b->colliders) {
    if (b->solid) b->solid->removeChildShape(c->shape.get());
    if (b->triggers) b->triggers->removeChildShape(c->shape.get());
    c->owner = nullptr;
    c->assigned = false;
  }
  b->colliders.clear();
  rb.SetHandle(nullptr);
  w.bodyByNode.erase(b->node);
  const size_t i = b->index;
  w.bodies[i] = std::move(w.bodies.back());
  w.bodies[i]->index = i;
  w.bodies.pop_back();
  w.membershipDirty = true;
}

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.Handle()) return;
  Impl& w = *impl_;
  if (!w.scene) w.scene = &c.Node().GetScene();
  auto slot = std::make_unique<ColliderSlot>();
  ColliderSlot& s = *slot;
  s.component = &c;
  s.raw = &c;
  s.box = dynamic_cast<BoxCollider*>(&c);
  s.node = &c.Node();
  s.id = w.nextId++;
  s.index = w.colliders.size();
  s.matrix = &w.matrix;
  w.colliders.push_back(std::move(slot));
  c.SetHandle(&s);
  w.membershipDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  auto* s = static_cast<ColliderSlot*>(c.Handle());
  if (!s) return;
  Impl& w = *impl_;
  w.Unplace(*s);
  c.SetHandle(nullptr);
  const size_t i = s->index;
  w.colliders[i] = std::move(w.colliders.back());
  w.colliders[i]->index = i;
  w.colliders.pop_back();
  w.membershipDirty = true;
}

void PhysicsWorld::ColliderChanged(Collider& c) {
  if (auto* s = static_cast<ColliderSlot*>(c.Handle())) {
    s->shapeDirty = true;
    impl_->membershipDirty = true;
  }
}

void PhysicsWorld::BodyChanged(RigidBody& rb) {
  auto* b = static_cast<BodySlot*>(rb.Handle());
  if (!b) return;
  if (rb.PartsNeverTouch() != b->partsApart) {
    b->partsApart = rb.PartsNeverTouch();
    impl_->membershipDirty = true;  // the groups of the bodies below change
  }
  if (rb.FollowsNode() != b->bulletKinematic || rb.IsKinematic() != !b->solidInfo.dynamic) {
    b->shapeDirty = true;  // the mode changed: rebuilt before the next step or query
    impl_->membershipDirty = true;
    return;
  }
  impl_->ApplySettings(*b);
}
