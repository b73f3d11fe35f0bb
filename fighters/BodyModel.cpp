/*
 * Builds a fighter's body from primitive shapes, recolours it and changes its hat. The node names
 * are the link between the functions: WearHat reaches the head through "Torso" and "Head", and
 * SetColor spares whatever hangs under "Hat". Renaming a node in one place breaks the others
 * without an error. Build also hands the hips and the torso to the Animator, which moves them from
 * then on.
 */
#include "fighters/BodyModel.h"

#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"

#include <cmath>
#include "fighters/Animator.h"

namespace BodyModel {

SceneNode& Build(Scene& s, SceneNode* parent, Rgba color) {
  SceneNode& root = s.CreateNode("Body", parent);
  MeshPtr capsule = Primitives::Capsule(20, 6);
  // The body's only skinned renderer, which HitFlash looks for to find the model.
  SceneNode& torso = Part<SkinnedMeshRenderer>(s, "Torso", root, capsule, {0, 1.2f, 0}, {0.8f, 0.42f, 0.6f}, color);
  // The head under the torso bobs with it; undo the torso's squash.
  Part<MeshRenderer>(s, "Head", torso, Primitives::Sphere(20, 14), {0, 1.55f, 0}, {0.75f, 1.43f, 1.0f}, color);
  auto& anim = root.AddComponent<Animator>();
  anim.walkParameter = kWalkParameter;
  for (float side : {-1.0f, 1.0f}) {
    // The hip is the pivot: the leg hangs 0.4 below it, so turning the hip swings the leg from its
    // top. The two hips take neighbouring places in limbs, which gives them opposite swings.
    SceneNode& hip = s.CreateNode(side < 0 ? "HipL" : "HipR", &root);
    hip.SetLocalPosition({0.2f * side, 0.8f, 0});
    Part<MeshRenderer>(s, side < 0 ? "LegL" : "LegR", hip, capsule, {0, -0.4f, 0}, {0.26f, 0.4f, 0.26f}, color);
    anim.limbs.push_back(&hip);
  }
  anim.body = &torso;
  return root;
}

void SetColor(SceneNode& root, Rgba color) {
  for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
    bool onHat = false;
    // Climbs toward the root, so a hat part is recognised at any depth and keeps its own colours.
    for (SceneNode* n = &r->Node(); n && n != &root && !onHat; n = n->Parent()) onHat = n->Name() == "Hat";
    if (!onHat) r->MaterialInstance().color = color;
  }
}

void WearHat(SceneNode& root, Hat hat) {
  SceneNode* torso = root.FindChild("Torso");
  SceneNode* head = torso ? torso->FindChild("Head") : nullptr;
  if (!head) return;
  for (size_t i = 0; i < head->ChildCount(); ++i)
    if (SceneNode* old = head->Child(i); old && old->Name() == "Hat") head->GetScene().Destroy(*old);
  // Comes after the removal, so choosing None takes off the old hat.
  if (hat == Hat::None) return;
  Scene& s = head->GetScene();
  // The head is squashed (0.75, 1.43, 1) inside the torso's squash; the
  // hat's node takes both back out, so its parts are in plain units with
  // the head's top at y = 0.
  SceneNode& n = s.CreateNode("Hat", head);
  n.SetLocalPosition({0, 0.42f, 0});
  // About 1.67 on each axis. These divisors repeat the scales given in Build, so a change to the
  // head or torso there must be made here too.
  n.SetLocalScale({1 / 0.75f / 0.8f, 1 / 1.43f / 0.42f, 1 / 0.6f});
  const MeshPtr cylinder = Primitives::Cylinder(20);
  switch (hat) {
    case Hat::None: break;
    case Hat::Cap:
      Part<MeshRenderer>(s, "Crown", n, Primitives::Sphere(16, 8), {0, -0.05f, 0}, {0.62f, 0.42f, 0.62f},
                         Rgba(0.95f, 0.25f, 0.22f, 1));
      Part<MeshRenderer>(s, "Peak", n, cylinder, {0, 0.02f, 0.32f}, {0.44f, 0.03f, 0.36f}, Rgba(0.85f, 0.18f, 0.16f, 1));
      break;
    case Hat::Party:
      for (int ring = 0; ring < 5; ++ring) {
        // Widths shrink from 0.42 to 0.084 while the rings climb from 0.06 to 0.50, forming a
        // stepped cone under the pompom.
        const float w = 0.42f * (1 - float(ring) / 5);
        Part<MeshRenderer>(s, "Ring", n, cylinder, {0, 0.06f + 0.11f * float(ring), 0}, {w, 0.06f, w},
                           ring % 2 ? Rgba(1.0f, 0.85f, 0.25f, 1) : Rgba(0.45f, 0.30f, 0.95f, 1));
      }
      Part<MeshRenderer>(s, "Pompom", n, Primitives::Sphere(12, 8), {0, 0.62f, 0}, Vec3(0.12f), Rgba(1, 1, 1, 1));
      break;
    case Hat::TopHat:
      Part<MeshRenderer>(s, "Brim", n, cylinder, {0, 0.02f, 0}, {0.62f, 0.03f, 0.62f}, Rgba(0.08f, 0.08f, 0.10f, 1));
      Part<MeshRenderer>(s, "Tube", n, cylinder, {0, 0.28f, 0}, {0.40f, 0.26f, 0.40f}, Rgba(0.10f, 0.10f, 0.12f, 1));
      // Slightly wider than the tube, 0.41 against 0.40, so the band shows around it.
      Part<MeshRenderer>(s, "Band", n, cylinder, {0, 0.10f, 0}, {0.41f, 0.05f, 0.41f}, Rgba(0.85f, 0.15f, 0.20f, 1));
      break;
    case Hat::Crown:
      Part<MeshRenderer>(s, "Band", n, cylinder, {0, 0.08f, 0}, {0.42f, 0.09f, 0.42f}, Rgba(1.0f, 0.78f, 0.15f, 1));
      for (int k = 0; k < 5; ++k) {
        // Spaces the points 72 degrees apart; their circle of 0.36 lies within the band's 0.42.
        const float a = 2 * math::kPi * float(k) / 5;
        Part<MeshRenderer>(s, "Point", n, Primitives::Sphere(8, 6), {0.36f * std::cos(a), 0.24f, 0.36f * std::sin(a)},
                           Vec3(0.09f, 0.14f, 0.09f), Rgba(1.0f, 0.88f, 0.30f, 1));
      }
      break;
  }
}

}  // namespace BodyModel
