// The player's fighter against two computer fighters on a floating
// platform. Strokes drawn on the panel across the lower screen become the
// player's arms; the computer fighters fight back with arms from the
// sketch library. A kill zone below the platform takes whoever falls.
//
// The duel runs without the match controller: its referee starts the
// fight itself (see DuelReferee).

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "arena/Destroyer.h"
#include "arena/PlusOne.h"
#include "armbuild/MeshCreator.h"
#include "core/input/Input.h"
#include "core/physics/BoxCollider.h"
#include "core/render/Camera.h"
#include "core/render/Light.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "core/spline/Spline.h"
#include "core/spline/SplineExtruder.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "presentation/CameraController.h"
#include "scenes/FighterTemplate.h"
#include "sketching/UIDrawer.h"

namespace {

constexpr float kReleaseDelay = 1.0f;  // seconds from load to the computer fighters' release

// This scene's own arrangement in place of the match controller: every
// finished sketch starts the player (the first one sets it walking), the
// computer fighters are released a moment after the load, and the player
// enters with a stroke from the library so it is armed from the start.
class DuelReferee final : public Component {
  INKFIST_COMPONENT(DuelReferee)
 public:
  Ref<PlayerCharacter> player;
  Ref<UIText> banner;

  // Runs after every creation hook, so the panel has already dropped the
  // subscribers of an earlier load.
  void OnStart() override {
    Ref<DuelReferee> self(this);
    UIDrawer::onDrawFinish += [self](std::vector<Vec2>) {
      if (DuelReferee* r = self.Get())
        if (PlayerCharacter* p = r->player.Get()) p->StartPlayer();
    };
    StartRoutine(Release());
  }

 private:
  Routine Release() {
    if (UIText* b = banner.Get()) b->text = "READY?";
    co_await Wait::Seconds(kReleaseDelay);
    if (UIText* b = banner.Get()) b->text = "GO!";
    for (AiCharacter* ai : GetScene().FindAll<AiCharacter>()) ai->StartPlaying();
    if (UIDrawer* panel = UIDrawer::uiDrawer.Get())
      if (auto first = panel->RandomSketchData()) UIDrawer::onDrawFinish.Fire(*first);
    co_await Wait::Seconds(1.0f);
    if (UIText* b = banner.Get()) b->text = "DRAW YOUR ARMS";
  }
};

SceneNode& Solid(Scene& s, const char* name, MeshPtr mesh, Rgba color, Vec3 pos, Vec3 scale, SceneNode* parent = nullptr) {
  SceneNode& n = s.CreateNode(name, parent);
  n.SetLocalPosition(pos);
  n.SetLocalScale(scale);
  n.AddComponent<MeshFilter>().mesh = std::move(mesh);
  n.AddComponent<MeshRenderer>().MaterialInstance().color = color;
  return n;
}

SceneNode& UiNode(Scene& s, const char* name, SceneNode& parent, Vec2 pos, Vec2 size) {
  SceneNode& n = s.CreateNode(name, &parent);
  n.SetLocalPosition(Vec3(pos, 0));
  n.AddComponent<UIRect>().size = size;
  return n;
}

void Build(Scene& s) {
  const Vec3 center(0, 0, 0);
  const Vec2 reference(1080, 1920);

  // --- The platform and the kill zone ---------------------------------------
  SceneNode& arena = Solid(s, "Arena", Primitives::Cube(), Rgba(0.52f, 0.78f, 0.44f, 1), {0, -1, 0}, {14, 2, 14});
  arena.AddComponent<BoxCollider>();
  Solid(s, "Rock", Primitives::Cylinder(6), Rgba(0.55f, 0.45f, 0.38f, 1), {0, -3.2f, 0}, {11, 1.2f, 11});
  SceneNode& killZone = s.CreateNode("KillZone");
  killZone.SetPosition({0, -25, 0});
  auto& zone = killZone.AddComponent<BoxCollider>();
  zone.SetSize({400, 4, 400});
  zone.SetTrigger(true);
  killZone.AddComponent<Destroyer>();

  // --- Light and camera -------------------------------------------------------
  SceneNode& sun = s.CreateNode("Sun");
  sun.SetRotation(math::LookRotation(Vec3(0.35f, -0.9f, 0.5f)));
  sun.AddComponent<Light>();

  // --- The arm builder, far below and out of play --------------------------
  SceneNode& workshop = s.CreateNode("Workshop");
  workshop.SetPosition({0, -1000, 0});
  SceneNode& builderNode = s.CreateNode("ArmBuilder", &workshop);
  builderNode.AddComponent<MeshFilter>();
  builderNode.AddComponent<MeshRenderer>().material = MakeMaterial(Rgba(1, 1, 1, 1), "arm");
  Spline& curve = builderNode.AddComponent<Spline>();
  SplineExtruder& extruder = builderNode.AddComponent<SplineExtruder>();
  extruder.spline = &curve;
  MeshCreator& creator = s.CreateNode("MeshCreator").AddComponent<MeshCreator>();
  creator.spline = &curve;
  creator.splineMesh = &extruder;
  creator.size = 2.2f;

  // --- The kill popup ---------------------------------------------------------
  SceneNode& popup = s.CreateTemplate("PlusOne");
  popup.AddComponent<PlusOne>();
  SceneNode& popupLabel = s.CreateNode("Label", &popup);
  popupLabel.SetLocalScale(Vec3(0.01f));
  popupLabel.AddComponent<UICanvas>().worldSpace = true;
  popupLabel.AddComponent<UIRect>().size = Vec2(200, 120);
  UIText& plus = popupLabel.AddComponent<UIText>();
  plus.text = "+1";
  plus.fontSize = 110;
  plus.color = Rgba(1, 0.85f, 0.2f, 1);
  plus.outline = true;

  // --- Fighters ---------------------------------------------------------------
  FighterSettings base;
  base.areaCenter = center;
  base.moveSpeed = 2.6f;
  base.pushForce = 450;
  base.plusOne = &popup;
  base.armScale = 0.13f;

  FighterSettings hero = base;
  hero.kind = FighterSettings::Kind::Player;
  hero.name = "You";
  hero.color = Rgba(0.22f, 0.45f, 0.95f, 1);
  SceneNode& heroTpl = FighterTemplate::Build(s, hero);
  SceneNode& player = s.Instantiate(heroTpl, {0, -FighterTemplate::kFootLift, -6}, math::Identity());

  FighterSettings bot = base;
  bot.kind = FighterSettings::Kind::Computer;
  SceneNode& botTpl = FighterTemplate::Build(s, bot);
  s.Instantiate(botTpl, {-3.5f, -FighterTemplate::kFootLift, 4.5f}, math::FromEuler({0, 160, 0}));
  s.Instantiate(botTpl, {3.5f, -FighterTemplate::kFootLift, 4.5f}, math::FromEuler({0, 200, 0}));

  // --- Camera rig following the player ----------------------------------------
  SceneNode& camNode = s.CreateNode("Main Camera");
  camNode.SetTag("MainCamera");
  const Vec3 camEuler(38, 0, 0);
  const Vec3 offSet(0, -0.4f, 0);  // the player sits above the panel
  const float zoom = 17;
  camNode.SetEulerAngles(camEuler);
  camNode.SetPosition(player.Position() + offSet - camNode.Forward() * zoom);
  Camera& cam = camNode.AddComponent<Camera>();
  cam.fieldOfView = 55;
  cam.fog = true;
  cam.fogStart = 40;
  cam.fogEnd = 140;
  cam.vignette = 0.2f;
  CameraController& rig = camNode.AddComponent<CameraController>();
  rig.center = &arena;
  rig.maxDist = 45;
  rig.offSet = offSet;
  rig.Target = &player;
  rig.minZoom = zoom;
  rig.maxZoom = 26;
  rig.desmoothFactor = 3;
  rig.smoothPosition = true;

  // --- The sketch panel across the lower screen -------------------------------
  SceneNode& ui = s.CreateNode("Canvas");
  ui.AddComponent<UICanvas>().referenceSize = reference;
  SceneNode& line = s.CreateTemplate("Line");
  line.AddComponent<UIRect>();
  line.AddComponent<UIImage>().raycastTarget = false;

  const Vec2 panelSize(1000, 520);
  SceneNode& panelNode = UiNode(s, "SketchPanel", ui, {reference.x / 2, 40 + panelSize.y / 2}, panelSize);
  UIImage& card = panelNode.AddComponent<UIImage>();
  card.shape = UIImage::Shape::RoundedRect;
  card.cornerRadius = 28;
  card.color = Rgba(1, 1, 1, 0.45f);
  card.borderWidth = 4;
  card.borderColor = Rgba(1, 1, 1, 0.85f);
  UIDrawer& drawer = panelNode.AddComponent<UIDrawer>();
  // One sketch unit per 12 screen pixels between points, as the library's
  // sketches are spaced.
  drawer.drawDistanceTreshold = 12;
  drawer.scaleFactor = 1.0f / 12;
  drawer.width = 6;
  drawer.linePrefab = &line;
  drawer.lineColor = Rgba(0.10f, 0.12f, 0.28f, 1);
  drawer.particleLimit = 400;
  drawer.ClearAtStart = true;
  drawer.ClearAtEnd = false;

  SceneNode& bannerNode = UiNode(s, "Banner", ui, {reference.x / 2, reference.y - 150}, {1000, 120});
  UIText& banner = bannerNode.AddComponent<UIText>();
  banner.fontSize = 96;
  banner.outline = true;

  DuelReferee& referee = s.CreateNode("Referee").AddComponent<DuelReferee>();
  referee.player = player.GetComponent<PlayerCharacter>();
  referee.banner = &banner;
}

SceneRegistration reg(2, "duel", Build);

}  // namespace
