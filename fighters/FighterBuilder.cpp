#include "fighters/FighterBuilder.h"

#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/BodyModel.h"
#include "fighters/PlayerCharacter.h"
#include "presentation/BilboardCanvas.h"

namespace FighterBuilder {
namespace {

// Body box width: its half-diagonal plus the contact margins stays inside
// the 0.6 ground probe, so a fighter whose box still rests on the edge
// always feels the ground under it and never hangs there for good.
constexpr float kBodyWidth = 0.7f;
constexpr float kBodyHeight = 1.9f;
constexpr float kBodyCenter = 1.65f;  // the box's bottom at kFootLift
constexpr float kShoulderHeight = 2.0f;  // above the root
constexpr float kShoulderHalfWidth = 0.45f;
constexpr float kTagHeight = 3.6f;

const Rgba kSkin{0.96f, 0.80f, 0.66f, 1};
const Rgba kTrousers{0.18f, 0.20f, 0.28f, 1};
const Rgba kEye{0.06f, 0.06f, 0.08f, 1};
const Rgba kPropeller{0.98f, 0.82f, 0.20f, 1};

SceneNode& Solid(Scene& s, const char* name, SceneNode& parent, MeshPtr mesh, Rgba color, Vec3 pos, Vec3 scale) {
  return BodyModel::Part<MeshRenderer>(s, name, parent, std::move(mesh), pos, scale, color);
}

void Recolor(SceneNode* n, Rgba c) {
  if (!n) return;
  if (auto* r = n->GetComponent<MeshRenderer>()) r->MaterialInstance().color = c;
}

// The spinning child with the shoulders and both arm nodes under it.
struct Arms {
  SceneNode* shoulders;
  SceneNode* arm1;
  SceneNode* arm2;
};

Arms BuildArms(Scene& s, SceneNode& root, const FighterDef& def) {
  SceneNode& spin = s.CreateNode("Spin", &root);
  SceneNode& shoulders = s.CreateNode("Shoulders", &spin);
  shoulders.SetLocalPosition({0, kShoulderHeight, 0});
  SceneNode& arm1 = s.CreateNode("Arm1", &shoulders);
  arm1.SetLocalPosition({-kShoulderHalfWidth, 0, 0});
  arm1.SetLocalEulerAngles({0, 180, 0});  // the stroke runs outward to the left
  arm1.SetLocalScale(Vec3(def.armScale));
  SceneNode& arm2 = s.CreateNode("Arm2", &shoulders);
  arm2.SetLocalPosition({kShoulderHalfWidth, 0, 0});
  arm2.SetLocalScale(Vec3(def.armScale));
  return {&shoulders, &arm1, &arm2};
}

UIText& BuildNameTag(Scene& s, SceneNode& root) {
  SceneNode& tag = s.CreateNode("NameTag", &root);
  tag.SetLocalPosition({0, kTagHeight, 0});
  tag.SetLocalScale(Vec3(0.008f));
  tag.AddComponent<UICanvas>().worldSpace = true;
  tag.AddComponent<BilboardCanvas>();
  tag.AddComponent<UIRect>().size = {420, 110};
  UIText& label = tag.AddComponent<UIText>();
  label.fontSize = 90;
  label.outline = true;
  return label;
}

// The close-up trimmings; they carry no colliders, so play is the same.
void Dress(Scene& s, SceneNode& spin, SceneNode& shoulders, SceneNode& body, Rgba color) {
  SceneNode& propeller = s.CreateNode("Propeller", &spin);
  propeller.SetLocalPosition({0, kFootLift + 2.22f, 0});
  Solid(s, "Hub", propeller, Primitives::Cylinder(12), kPropeller, {0, 0, 0}, {0.12f, 0.06f, 0.12f});
  Solid(s, "Blades", propeller, Primitives::Cube(), kPropeller, {0, 0.08f, 0}, {0.8f, 0.03f, 0.12f});
  if (SceneNode* torso = body.FindChild("Torso")) {
    SceneNode* head = torso->FindChild("Head");
    Recolor(head, kSkin);
    if (head)
      for (float side : {-1.0f, 1.0f})
        Solid(s, side < 0 ? "EyeL" : "EyeR", *head, Primitives::Sphere(10, 8), kEye, {0.18f * side, 0.08f, 0.43f},
              Vec3(0.16f));
  }
  for (const char* hip : {"HipL", "HipR"})
    if (SceneNode* h = body.FindChild(hip)) Recolor(h->Child(0), kTrousers);
  // Beside the arm nodes, not under them: an arm node holds only its arm.
  for (float side : {-1.0f, 1.0f})
    Solid(s, "Shoulder", shoulders, Primitives::Sphere(12, 8), color, {kShoulderHalfWidth * side, 0, 0}, Vec3(0.32f));
}

Character& AddCharacter(SceneNode& root, const FighterDef& def) {
  if (def.kind == FighterDef::Kind::Player) return root.AddComponent<PlayerCharacter>();
  AiCharacter& ai = root.AddComponent<AiCharacter>();
  ai.library = def.library;
  return ai;
}

}  // namespace

SceneNode& Build(Scene& s, const FighterDef& def) {
  SceneNode& root = def.asTemplate ? s.CreateTemplate(def.name) : s.CreateNode(def.name);
  root.SetPosition(def.position);
  if (def.lookAt) root.LookAt(Vec3(def.lookAt->x, def.position.y, def.lookAt->z));

  const Arms arms = BuildArms(s, root, def);
  SceneNode& model = BodyModel::Build(s, &root, def.color);
  model.SetLocalPosition({0, kFootLift, 0});
  UIText& label = BuildNameTag(s, root);
  if (def.dressed) Dress(s, *root.Child(0), *arms.shoulders, model, def.color);
  BodyModel::WearHat(model, def.hat);

  RigidBody& body = root.AddComponent<RigidBody>();
  body.SetConstraints(FreezeRotation);
  body.SetPartsNeverTouch(true);  // the arms pass through their own fighter
  BoxCollider& box = root.AddComponent<BoxCollider>();
  box.SetCenter({0, kBodyCenter, 0});
  box.SetSize({kBodyWidth, kBodyHeight, kBodyWidth});

  Character& ch = AddCharacter(root, def);
  ch.nameText = &label;
  ch.arm1 = arms.arm1;
  ch.arm2 = arms.arm2;
  ch.AreaCenter = def.areaCenter;
  ch.moveSpeed = def.moveSpeed;
  ch.pushForce = def.pushForce;
  ch.plusOne = def.plusOne;
  ch.color = def.color;
  return root;
}

}  // namespace FighterBuilder
