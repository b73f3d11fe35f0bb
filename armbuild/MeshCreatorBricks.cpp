// The arm builder's immediate arms: brick chains and ready-made arms.

#include <string>

#include "armbuild/MeshCreator.h"
#include "core/engine/Engine.h"
#include "core/physics/Collider.h"
#include "core/platform/Log.h"
#include "core/render/MeshRenderer.h"
#include "core/scene/Scene.h"

namespace {

// Accepts a null node, so callers can pass the result of a child lookup unchecked.
void Colour(SceneNode* n, Rgba color) {
  if (!n) return;
  if (auto* r = n->GetComponent<MeshRenderer>()) r->MaterialInstance().color = color;
}

}  // namespace

void MeshCreator::MakeArms(std::vector<Vec2>* positions, const std::vector<Ref<SceneNode>>& targetObjs, Rgba color,
                           const SceneNode* brick) {
  if (!positions || positions->empty()) return;
  std::vector<Vec2>& pts = *positions;
  Sanitize(pts);
  if (pts.empty()) return;

  // With both scales 1 and `size` 3, (2, 1), (4, 2) becomes (0, 0), (6, 3). The result is written
  // back, so passing the same array again scales it again, to (0, 0), (18, 9).
  const Vec2 left = FindLeft(pts);
  for (Vec2& p : pts) {
    p.x = (p.x - left.x) * Xscale * size;
    p.y = (p.y - left.y) * size * Yscale;
  }
  // Checked only now, so the caller's sketch is shifted and scaled even when there is nowhere to
  // lay bricks.
  if (targetObjs.empty()) return;

  const size_t n = pts.size();
  bool warned = false;
  for (const Ref<SceneNode>& ref : targetObjs) {
    SceneNode* target = ref.Get();
    if (!Alive(target)) break;
    // A brick destroyed earlier in this frame is no brick of the chain.
    std::vector<SceneNode*> kids = target->LiveChildren();
    for (size_t i = 0; i + 1 < n; ++i) {
      const Vec2 a = pts[i], b = pts[i + 1];
      SceneNode* piece = i < kids.size() ? kids[i] : nullptr;
      if (!piece) {
        if (!brick) {
          if (!warned) Log::Warning("MeshCreator has no brick template: an arm was laid short");
          // Declared outside the target loop, this flag limits the call to one warning however
          // many arms come up short.
          warned = true;
          break;
        }
        piece = &GetScene().Instantiate(*brick, target);
        // Keeps `kids` indexed by segment. New bricks end at index n - 2 at most, so the surplus
        // loop below cannot reach them.
        kids.push_back(piece);
      }
      piece->SetLocalPosition(Vec3((a.x + b.x) / 2, (a.y + b.y) / 2, 0));
      // `LookAt` takes a world point, hence the transform from the target's space. The position
      // must be set first, as the aim starts from it.
      piece->LookAt(target->TransformPoint(Vec3(b.x, b.y, 0)), math::kUp);
      // From (0, 0) to (6, 0) with `size` 3 and `brickFactor` 1, the brick sits at (3, 0) with
      // scale (3, 3, 6).
      piece->SetLocalScale(Vec3(size, size, glm::distance(a, b) * brickFactor));
      if (auto* collider = piece->GetComponent<Collider>()) collider->SetTrigger(triggerColliders);
      if (auto* r = piece->GetComponentInChildren<MeshRenderer>(true)) r->MaterialInstance().color = color;
    }
    // The sketch is not empty here, so n - 1 cannot wrap around. A single point has no segment,
    // and the target's live children are all destroyed.
    for (size_t i = n - 1; i < kids.size(); ++i) GetScene().Destroy(kids[i]);
  }
}

void MeshCreator::GiveRandomPreMAdeArm(const std::vector<Ref<SceneNode>>& targetObjs, Rgba color) {
  if (preMadeArms.empty()) return;
  // Drawn before the arm nodes are checked, so a call that then gives up has still advanced the
  // shared random generator.
  const int index = GetEngine().platform.random.Range(0, int(preMadeArms.size()));
  SceneNode* first = targetObjs.size() > 0 ? targetObjs[0].Get() : nullptr;
  SceneNode* second = targetObjs.size() > 1 ? targetObjs[1].Get() : nullptr;
  if (!Alive(first) || !Alive(second)) {
    Log::Warning("MeshCreator needs two arm nodes for a ready-made arm");
    return;
  }
  const SceneNode* chosen = preMadeArms[size_t(index)].Get();
  if (!chosen) {
    Log::Warning("MeshCreator: ready-made arm " + std::to_string(index) + " is missing");
    return;
  }

  std::vector<SceneNode*> firstKids = first->LiveChildren();
  if (!firstKids.empty()) {
    GetScene().Destroy(firstKids.front());
    std::vector<SceneNode*> secondKids = second->LiveChildren();
    if (!secondKids.empty()) GetScene().Destroy(secondKids.front());
  }

  SceneNode& copy1 = GetScene().Instantiate(*chosen, first);
  SceneNode& copy2 = GetScene().Instantiate(*chosen, second);
  // Both copies come from the same template, so one index serves both. The colour goes to the
  // first child of each segment, not to the segment itself.
  for (size_t i = 0; i < copy1.ChildCount(); ++i) {
    Colour(copy1.Child(i)->Child(0), color);
    if (SceneNode* seg = copy2.Child(i)) Colour(seg->Child(0), color);
  }
}

Vec2 MeshCreator::CalculateCenter(std::vector<Vec2>& positions) const {
  // Summing in double limits rounding over long sketches. For (1, 2), (3, 6) the mean is (2, 4),
  // leaving (-1, -2), (1, 2).
  glm::dvec2 sum(0);
  for (const Vec2& p : positions) sum += glm::dvec2(p);
  // An empty sketch gives 0 / 0: a mean that is not a number.
  const Vec2 m = Vec2(sum / double(positions.size()));
  for (Vec2& p : positions) p -= m;
  return m;
}
