/*
 * Flattens each caster to an ellipse and lets its height over the ground shrink and fade it.
 * OnStart readies the batch, and Rebuild then clears it, reads the ground through Surface and
 * walks the scene's roots. Box and Chain reduce colliders to half axes and a lowest height, and
 * Blob turns those into a quad or drops them. In headless runs batch_ stays empty, so Rebuild
 * returns at once.
 */
#include "effects/BlobShadows.h"

#include <algorithm>
#include <cmath>

#include "arena/MoveToIcon.h"
#include "armbuild/Layers.h"
#include "core/engine/Engine.h"
#include "core/physics/BoxCollider.h"
#include "core/render/QuadBatch.h"
#include "fighters/Character.h"

namespace {
Vec2 Flat(const Vec3& v) { return Vec2(v.x, v.z); }

bool Casts(const SceneNode* n) { return n && !n->IsDestroying() && n->ActiveInHierarchy(); }
}  // namespace

void BlobShadows::OnStart() {
  if (GetEngine().Headless()) return;
  QuadBatch* batch = GetComponent<QuadBatch>();
  if (!batch) batch = &Node().AddComponent<QuadBatch>();
  batch->layer = QuadBatch::Layer::Surface;
  batch->blend = QuadBatch::Blend::Alpha;
  batch->softness = 0.75f;
  batch_ = Ref<QuadBatch>(batch);
}

void BlobShadows::OnLateFrame() { Rebuild(); }

bool BlobShadows::Surface(float& top, Vec2& center, Vec2& half) const {
  SceneNode* g = Alive(ground);
  BoxCollider* box = g ? g->GetComponent<BoxCollider>() : nullptr;
  if (!box) return false;
  const Vec3 c = g->TransformPoint(box->Center());
  const Vec3 h = 0.5f * box->Size() * g->LossyScale();
  if (!math::IsFinite(c) || !math::IsFinite(h)) return false;
  top = c.y + h.y;
  center = Flat(c);
  half = Flat(h);
  return true;
}

void BlobShadows::Blob(const Ground& g, Vec3 at, Vec2 u, Vec2 v, float bottom, float scale) {
  const float height = bottom - g.top;
  // A caster less than 0.5 below the top face still casts, as t is clamped to 0. The negated test
  // also rejects a NaN height.
  if (!(height > -0.5f) || height >= fadeHeight) return;  // under the top face, or too high to show
  const Vec2 p = Flat(at) - g.center;
  if (std::abs(p.x) > g.half.x || std::abs(p.y) > g.half.y) return;  // off the edge
  // With fadeHeight 9, a caster 4.5 up has t = 0.5: size is 0.725 of scale, and alpha a quarter of
  // darkness.
  const float t = std::clamp(height / fadeHeight, 0.0f, 1.0f);
  const float size = scale * (1 - 0.55f * t);
  const float alpha = darkness * (1 - t) * (1 - t);
  if (!(alpha > 0.004f)) return;
  const Vec3 center(at.x, g.top + lift, at.z);
  const Vec3 du(u.x * size, 0, u.y * size), dv(v.x * size, 0, v.y * size);
  if (!math::IsFinite(center) || !math::IsFinite(du) || !math::IsFinite(dv)) return;
  batch_->quads.push_back({center, du, dv, Rgba(0.05f, 0.07f, 0.12f, alpha)});
}

// The footprint of a box seen from above: the ellipse whose second
// moments are those of the box's three half axes laid flat. An upright
// box gives its own x-z half extents; a tilted one widens toward the side
// it leans to.
void BlobShadows::Box(const Ground& g, const SceneNode& node, const BoxCollider& box, float scale) {
  const Mat4 m = node.LocalToWorld();
  const Vec3 half = 0.5f * box.Size();
  const Vec3 center = Vec3(m * Vec4(box.Center(), 1));
  // Each of the first three columns of m times its half extent is one half axis in world space.
  // reach adds up their vertical parts, which is how far the lowest corner lies below the centre.
  float xx = 0, xz = 0, zz = 0, reach = 0;
  for (int i = 0; i < 3; ++i) {
    const Vec3 a = Vec3(m[i]) * half[i];
    xx += a.x * a.x;
    xz += a.x * a.z;
    zz += a.z * a.z;
    reach += std::abs(a.y);
  }
  // Eigen axes of the 2x2 moment matrix.
  const float mean = 0.5f * (xx + zz), diff = 0.5f * (xx - zz);
  // An upright box with x and z half extents 0.5 and 0.3 has xx = 0.25 and zz = 0.09, so mean is
  // 0.17, r is 0.08 and the axes come out as 0.5 and 0.3. The max calls below stop rounding from
  // giving sqrt a negative argument.
  const float r = std::sqrt(diff * diff + xz * xz);
  const float big = std::sqrt(std::max(0.0f, mean + r)), small = std::sqrt(std::max(0.0f, mean - r));
  const float angle = 0.5f * std::atan2(2 * xz, xx - zz);
  const Vec2 dir(std::cos(angle), std::sin(angle));
  Blob(g, center, dir * big, Vec2(-dir.y, dir.x) * small, center.y - reach, scale);
}

// An arm: its collider boxes in order along the arm, each stretch of about
// `armStretch` making one blob from where the stretch begins to where it
// ends, as wide as the arm.
void BlobShadows::Chain(const Ground& g, const SceneNode& arm) {
  bool open = false;
  Vec3 start(0), end(0);
  float width = 0, low = 0;
  auto close = [&] {
    if (!open) return;
    open = false;
    const Vec2 along = Flat(end - start);
    const float len = glm::length(along);
    // A stretch standing upright has no flat direction; any will do, because it then makes a round
    // blob of radius w.
    const Vec2 dir = len > 1e-4f ? along / len : Vec2(1, 0);
    const float w = 0.5f * width;
    // low follows the boxes' centre lines, so w is taken off to reach the underside.
    Blob(g, 0.5f * (start + end), dir * (0.5f * len + w), Vec2(-dir.y, dir.x) * w, low - w, spread);
  };
  const Mat4 armToWorld = arm.LocalToWorld();  // the boxes are the arm's own children
  for (size_t i = 0; i < arm.ChildCount(); ++i) {
    const SceneNode* box = arm.Child(i);
    if (!Casts(box)) continue;
    const BoxCollider* c = box->GetComponent<BoxCollider>();
    if (!c) continue;
    const Mat4 m = armToWorld * box->LocalMatrix();
    const Vec3 s = c->Size();
    // a and b are the ends of the box's centre line along its z; its x size gives the arm's width.
    const Vec3 a = Vec3(m * Vec4(c->Center() - Vec3(0, 0, 0.5f * s.z), 1));
    const Vec3 b = Vec3(m * Vec4(c->Center() + Vec3(0, 0, 0.5f * s.z), 1));
    const float w = s.x * glm::length(Vec3(m[0]));
    if (!open) {
      open = true;
      start = a;
      width = w;
      low = std::min(a.y, b.y);
    }
    end = b;
    width = std::max(width, w);
    low = std::min(low, std::min(a.y, b.y));
    // Measured flat from where the stretch began. With armStretch 1.4 and level boxes 0.5 long,
    // lengths run 0.5, 1.0, 1.5, and the third box closes the blob.
    if (glm::length(Flat(end - start)) >= armStretch) close();
  }
  // Emits the last stretch, which may be shorter than armStretch.
  close();
}

void BlobShadows::Rebuild() {
  QuadBatch* batch = batch_.Get();
  if (!batch) return;
  // Cleared before the ground test, so shadows vanish when the ground does.
  batch->quads.clear();
  Ground g{};
  if (!Surface(g.top, g.center, g.half)) return;
  for (const auto& owned : GetScene().Roots()) {
    const SceneNode* root = owned.get();
    if (!Casts(root)) continue;
    if (Character* fighter = root->GetComponent<Character>()) {
      if (const BoxCollider* body = root->GetComponent<BoxCollider>()) Box(g, *root, *body, bodySpread);
      for (const Ref<SceneNode>* armRef : {&fighter->arm1, &fighter->arm2}) {
        const SceneNode* holder = armRef->Get();
        if (!Casts(holder)) continue;
        for (size_t i = 0; i < holder->ChildCount(); ++i)
          if (Casts(holder->Child(i))) Chain(g, *holder->Child(i));
      }
    } else if (root->Layer() == Layers::kLoose) {
      for (size_t i = 0; i < root->ChildCount(); ++i)
        if (Casts(root->Child(i))) Chain(g, *root->Child(i));
    } else if (root->GetComponent<MoveToIcon>()) {
      const Vec3 s = root->LossyScale();
      // Uses the larger side and ignores rotation, so the blob stays round however the coin turns.
      const float r = 0.5f * std::max(s.x, s.z);
      const Vec3 at = root->Position();
      Blob(g, at, Vec2(r, 0), Vec2(0, r), at.y - 0.5f * s.y, spread);
    }
  }
}
