#include "scenes/FighterTemplate.h"

#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/BodyModel.h"
#include "fighters/PlayerCharacter.h"
#include "presentation/BilboardCanvas.h"
#include "scenes/SceneKit.h"

namespace FighterTemplate {
namespace {

const Rgba kSkin{0.96f, 0.80f, 0.66f, 1};
const Rgba kTrousers{0.18f, 0.20f, 0.28f, 1};
const Rgba kEye{0.06f, 0.06f, 0.08f, 1};
const Rgba kPropeller{0.98f, 0.82f, 0.20f, 1};

using SceneKit::MakeSolid;

void Recolor(SceneNode* n, Rgba c) {
  if (!n) return;
  if (auto* r = n->GetComponent<MeshRenderer>()) r->MaterialInstance().color = c;
}

}  // namespace

SceneNode& Build(Scene& s, const FighterSettings& f) {
  SceneNode& root = s.CreateTemplate(f.name);
  const float lift = kFootLift;

  // The first child spins: a little propeller on top of the head.
  SceneNode& propeller = s.CreateNode("Propeller", &root);
  propeller.SetLocalPosition({0, lift + 2.22f, 0});
  MakeSolid(s, "Hub", &propeller, Primitives::Cylinder(12), kPropeller, {0, 0, 0}, {0.12f, 0.06f, 0.12f});
  MakeSolid(s, "Blades", &propeller, Primitives::Cube(), kPropeller, {0, 0.08f, 0}, {0.8f, 0.03f, 0.12f});

  SceneNode& body = BodyModel::Build(s, &root, f.color);
  body.SetLocalPosition({0, lift, 0});
  if (SceneNode* torso = body.FindChild("Torso")) {
    SceneNode* head = torso->FindChild("Head");
    Recolor(head, kSkin);
    if (head)
      for (float side : {-1.0f, 1.0f})
        MakeSolid(s, side < 0 ? "EyeL" : "EyeR", head, Primitives::Sphere(10, 8), kEye, {0.18f * side, 0.08f, 0.43f},
              Vec3(0.16f));
  }
  for (const char* hip : {"HipL", "HipR"})
    if (SceneNode* h = body.FindChild(hip)) Recolor(h->Child(0), kTrousers);

  // Arms reach forward: an arm node's +x (the sketch's rightward) is the
  // fighter's +z, its +y stays up.
  SceneNode& shoulders = s.CreateNode("Shoulders", &root);
  shoulders.SetLocalPosition({0, lift + 1.45f, 0.05f});
  SceneNode& arm1 = s.CreateNode("Arm1", &shoulders);
  arm1.SetLocalPosition({-0.45f, 0, 0});
  arm1.SetLocalEulerAngles({0, -90, 0});
  arm1.SetLocalScale(Vec3(f.armScale));
  SceneNode& arm2 = s.CreateNode("Arm2", &shoulders);
  arm2.SetLocalPosition({0.45f, 0, 0});
  arm2.SetLocalEulerAngles({0, -90, 0});
  arm2.SetLocalScale(Vec3(f.armScale));
  // Shoulder balls beside the arm nodes: an arm node's first child is the
  // built arm, replaced at every build, so nothing else lives under it.
  for (float side : {-1.0f, 1.0f})
    MakeSolid(s, "Shoulder", &shoulders, Primitives::Sphere(12, 8), f.color, {0.45f * side, 0, 0}, Vec3(0.32f));

  // The name tag: a world-space canvas whose face (+z) looks back at a
  // camera behind the fighter until the billboard turns it.
  SceneNode& tag = s.CreateNode("NameTag", &root);
  tag.SetLocalPosition({0, lift + 2.75f, 0});
  tag.SetLocalEulerAngles({0, 180, 0});
  tag.SetLocalScale(Vec3(0.006f));
  tag.AddComponent<UICanvas>().worldSpace = true;
  tag.AddComponent<BilboardCanvas>();
  tag.AddComponent<UIRect>().size = Vec2(420, 90);
  UIText& label = tag.AddComponent<UIText>();
  label.fontSize = 70;
  label.outline = true;
  label.text = f.name;

  auto& rb = root.AddComponent<RigidBody>();
  rb.SetMass(1);
  rb.SetConstraints(FreezeRotation);
  auto& box = root.AddComponent<BoxCollider>();
  box.SetSize({0.9f, 1.6f, 0.7f});
  box.SetCenter({0, lift + 0.8f + 0.02f, 0});

  Character* ch = nullptr;
  if (f.kind == FighterSettings::Kind::Player) {
    ch = &root.AddComponent<PlayerCharacter>();
  } else {
    ch = &root.AddComponent<AiCharacter>();
  }
  ch->nameText = Ref<UIText>(&label);
  ch->arm1 = Ref<SceneNode>(&arm1);
  ch->arm2 = Ref<SceneNode>(&arm2);
  ch->AreaCenter = f.areaCenter;
  ch->pushForce = f.pushForce;
  ch->moveSpeed = f.moveSpeed;
  ch->plusOne = f.plusOne;
  ch->color = f.color;
  return root;
}

}  // namespace FighterTemplate
