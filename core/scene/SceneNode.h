#pragma once
// A node of the scene graph: name, layer, tag, active flag, an ordered
// list of children, a local transform and the components attached to it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "core/scene/ComponentCast.h"
#include "core/scene/Object.h"

enum ComponentHook : uint32_t;

class Component;
class Scene;

class SceneNode final : public Object {
 public:
  ~SceneNode() override;
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;

  Scene& GetScene() const { return *scene_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  int Layer() const { return layer_; }
  // 0..31; anything else is refused with a warning.
  void SetLayer(int layer);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string t);

  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  // False only when no component here overrides `hook`, so a caller may
  // skip the node without looking at its components (a component that has
  // gone may still count).
  bool MayHandle(ComponentHook hook) const { return (hookMask_ & uint32_t(hook)) != 0; }
  // Switching a node off switches off its subtree: components get
  // OnDisable and their routines end.
  void SetActive(bool on);
  // A template: never receives hooks; only copied.
  bool IsTemplate() const { return isTemplate_; }

  // --- Hierarchy ----------------------------------------------------------
  SceneNode* Parent() const { return parent_; }
  SceneNode& Root();
  size_t ChildCount() const { return children_.size(); }
  SceneNode* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  std::vector<SceneNode*> Children() const;
  // The children not on their way out, in order: a child destroyed this
  // frame stays attached until the frame ends, but is left out here. A
  // switched-off child is still live.
  std::vector<SceneNode*> LiveChildren() const;
  // A direct child by name.
  SceneNode* FindChild(const std::string& name) const;
  // Moves the node under `parent` (nullptr: to the scene's roots), at the
  // end of its children. With `keepWorld` the world pose stays as it was.
  void SetParent(SceneNode* parent, bool keepWorld = true);
  size_t SiblingIndex() const;
  // Moves the node to position `index` among its siblings (clamped to the
  // last place); the order of the others is kept.
  void SetSiblingIndex(size_t index);
  bool IsDescendantOf(const SceneNode& other) const;

  // --- Transform ----------------------------------------------------------
  const Vec3& LocalPosition() const { return localPos_; }
  const Quat& LocalRotation() const { return localRot_; }
  const Vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  Vec3 LocalEulerAngles() const { return math::ToEuler(localRot_); }
  void SetLocalEulerAngles(const Vec3& deg) { SetLocalRotation(math::FromEuler(deg)); }

  Vec3 Position() const;
  Quat Rotation() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  Vec3 EulerAngles() const { return math::ToEuler(Rotation()); }
  void SetEulerAngles(const Vec3& deg) { SetRotation(math::FromEuler(deg)); }
  // World scale, read off the world matrix (exact without shear).
  Vec3 LossyScale() const;

  Mat4 LocalMatrix() const { return math::Compose(localPos_, localRot_, localScale_); }
  Mat4 LocalToWorld() const;
  Mat4 WorldToLocal() const;
  Vec3 TransformPoint(const Vec3& p) const { return Vec3(LocalToWorld() * Vec4(p, 1)); }
  Vec3 InverseTransformPoint(const Vec3& p) const { return Vec3(WorldToLocal() * Vec4(p, 1)); }
  Vec3 TransformDirection(const Vec3& d) const { return Rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(Rotation()) * d; }
  Vec3 Forward() const { return Rotation() * math::kForward; }
  Vec3 Up() const { return Rotation() * math::kUp; }
  Vec3 Right() const { return Rotation() * math::kRight; }

  // Moves by `delta` in world axes.
  void Translate(const Vec3& delta) { SetPosition(Position() + delta); }
  // Turns about `axis` given in the node's own axes.
  void RotateLocal(const Vec3& axis, float degrees);
  // Turns about `axis` given in world axes.
  void RotateWorld(const Vec3& axis, float degrees);
  // Points +z at `target`, keeping +y toward `up`.
  void LookAt(const Vec3& target, const Vec3& up = math::kUp);

  // Grows at every change to this node's local transform (and when it
  // moves to another parent); physics uses it to tell code moves from its
  // own write-backs. The values come from one clock per scene, so a node
  // changed later always reads higher than any node changed before.
  uint64_t TransformVersion() const { return transformVersion_; }

  // --- Components ---------------------------------------------------------
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  // Attaches an already made component (a clone, for example).
  Component& Attach(std::unique_ptr<Component> c);

  // Components that are not being destroyed.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get()); t && !IsGone(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get()); t && !IsGone(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this node first. Inactive nodes are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitSubtree([&](SceneNode& n) {
      if (found) return false;
      if (!includeInactive && !n.ActiveInHierarchy()) return false;
      found = n.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitSubtree([&](SceneNode& n) {
      if (!includeInactive && !n.ActiveInHierarchy()) return false;
      auto v = n.GetComponents<T>();
      out.insert(out.end(), v.begin(), v.end());
      return true;
    });
    return out;
  }
  // This node, then its parents.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneNode* n = this; n; n = n->parent_)
      if (T* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Visits this node and its descendants depth first, in child order. The
  // visitor returns false to skip a node's children.
  void VisitSubtree(const std::function<bool(SceneNode&)>& fn) const;

 private:
  friend class Scene;
  friend class Component;
  SceneNode(Scene& scene, std::string name);
  static bool IsGone(const Component* c);
  void MarkTransformChanged();
  void DeliverActivation(bool nowActive);

  Scene* scene_;
  // What a walk up the chain reads at each node, kept side by side.
  SceneNode* parent_ = nullptr;
  uint64_t transformVersion_ = 0;
  bool active_ = true;
  bool isTemplate_ = false;
  uint32_t hookMask_ = 0;  // the hooks its components override, as last counted
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool persistent_ = false;  // kept across scene loads (roots only)
  std::vector<std::unique_ptr<SceneNode>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPos_{0};
  Quat localRot_{1, 0, 0, 0};
  Vec3 localScale_{1};
  // The world transform as last worked out (each part when first asked
  // for): good while the chain up to the root is as deep as it was and no
  // node on it has changed since `clock`. A kept part is the very number a
  // new one would be: it is made by the same products in the same order.
  struct WorldCache {
    // The scene's transform clock and hierarchy version when the chain
    // was last checked (read first, so before the values).
    uint64_t checkedClock = 0, checkedHierarchy = 0;
    uint64_t clock = 0;
    int depth = -1;  // -1: never worked out
    bool hasWorld = false, hasInverse = false, hasRotation = false;
    Quat rotation{1, 0, 0, 0};
    Mat4 world{1};
    Mat4 inverse{1};
  };
  // Empties the cache when something up the chain changed since it was
  // filled; returns it.
  WorldCache& FreshCache() const;
  mutable WorldCache cache_;
};
