// The player's fighter against two computer fighters on a floating
// platform. Strokes drawn on the panel across the lower screen become the
// player's arms; the computer fighters fight back with arms from the
// sketch library. A kill zone below the platform takes whoever falls.
//
// The duel runs without the match controller: its referee starts the
// fight itself, and ends it when the player falls or is the last one left:
// the panel closes, the camera glides back over the platform and two
// buttons offer the duel again or the arena level (see DuelReferee).

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "arena/Destroyer.h"
#include "arena/PlusOne.h"
#include "audio/SoundCues.h"
#include "core/input/Input.h"
#include "core/physics/BoxCollider.h"
#include "core/render/Camera.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/FighterBuilder.h"
#include "fighters/PlayerCharacter.h"
#include "presentation/CameraController.h"
#include "scenes/SceneKit.h"
#include "sketching/SketchLibrary.h"
#include "sketching/UIDrawer.h"

namespace {

using namespace SceneKit;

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
  Ref<SketchLibrary> library;
  Ref<UIDrawer> panel;
  Ref<CameraController> rig;
  Ref<SceneNode> platform;
  // Switched on when the duel is over: "again" reloads the duel, "arena"
  // the game's level.
  Ref<SceneNode> endButtons;

  void OnStart() override {
    Ref<DuelReferee> self(this);
    sketches_ = UIDrawer::onDrawFinish.In(GetScene()).Subscribe([self](std::vector<Vec2>) {
      if (DuelReferee* r = self.Get())
        if (PlayerCharacter* p = r->player.Get()) p->StartPlayer();
    });
    StartRoutine(Release());
  }

  // The duel is over once the player's fighter is gone (it fell) or every
  // computer fighter is; the kill zone destroys them at the end of the
  // frame they fall in, so this sees it on the next one.
  void OnFrame() override {
    if (outcome_ == Outcome::Playing) {
      if (!player.Get())
        End(Outcome::Lost);
      else if (released_ && GetScene().FindAll<AiCharacter>().empty())
        End(Outcome::Won);
    }
  }

  // After the end the camera leaves wherever the fall took it (the player
  // it followed is gone) and frames the platform again.
  void OnPhysicsStep() override {
    if (outcome_ == Outcome::Playing) return;
    if (CameraController* r = rig.Get()) r->ManualUpdate();
  }

 private:
  enum class Outcome { Playing, Won, Lost };
  Subscription sketches_;
  Outcome outcome_ = Outcome::Playing;
  bool released_ = false;

  void End(Outcome o) {
    outcome_ = o;
    if (UIText* b = banner.Get()) b->text = o == Outcome::Won ? "YOU WIN!" : "YOU FELL";
    if (UIDrawer* d = panel.Get()) d->Node().SetActive(false);
    if (SceneNode* b = endButtons.Get()) b->SetActive(true);
    if (CameraController* r = rig.Get()) {
      r->AutoTakePosition = false;
      r->Target = platform;
    }
  }

  Routine Release() {
    if (UIText* b = banner.Get()) b->text = "READY?";
    co_await Wait::Seconds(kReleaseDelay);
    if (UIText* b = banner.Get()) b->text = "GO!";
    for (AiCharacter* ai : GetScene().FindAll<AiCharacter>()) ai->StartPlaying();
    released_ = true;
    if (SketchLibrary* lib = library.Get())
      if (auto first = lib->RandomSketch()) UIDrawer::onDrawFinish.In(GetScene()).Fire(*first);
    co_await Wait::Seconds(1.0f);
    if (UIText* b = banner.Get())
      if (outcome_ == Outcome::Playing) b->text = "DRAW YOUR ARMS";
  }
};

// --- The duel, stage by stage ------------------------------------------------
//
// Build runs the stages in order; each adds its nodes after the ones before
// (the order of roots and of start hooks follows it).

const Vec2 kReference(1080, 1920);

// The platform and the kill zone.
SceneNode& BuildPlatform(Scene& s) {
  SceneNode& arena =
      MakeSolid(s, "Arena", nullptr, Primitives::Cube(), Rgba(0.52f, 0.78f, 0.44f, 1), {0, -1, 0}, {14, 2, 14});
  arena.AddComponent<BoxCollider>();
  MakeSolid(s, "Rock", nullptr, Primitives::Cylinder(6), Rgba(0.55f, 0.45f, 0.38f, 1), {0, -3.2f, 0}, {11, 1.2f, 11});
  SceneNode& killZone = s.CreateNode("KillZone");
  killZone.SetPosition({0, -25, 0});
  auto& zone = killZone.AddComponent<BoxCollider>();
  zone.SetSize({400, 4, 400});
  zone.SetTrigger(true);
  killZone.AddComponent<Destroyer>();
  return arena;
}

// The kill popup.
SceneNode& BuildPopup(Scene& s) {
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
  return popup;
}

constexpr float kPushForce = 450;

// The player's fighter and two computer fighters, copies of dressed
// templates; returns the player's node.
SceneNode& BuildFighters(Scene& s, SceneNode& popup, SketchLibrary& library) {
  FighterDef base;
  base.areaCenter = Vec3(0, 0, 0);
  base.moveSpeed = 2.6f;
  base.pushForce = kPushForce;
  base.plusOne = &popup;
  base.armScale = 0.13f;
  base.dressed = true;
  base.asTemplate = true;

  FighterDef hero = base;
  hero.kind = FighterDef::Kind::Player;
  hero.name = "You";
  hero.color = Rgba(0.22f, 0.45f, 0.95f, 1);
  SceneNode& heroTpl = FighterBuilder::Build(s, hero);
  SceneNode& player = s.Instantiate(heroTpl, {0, -FighterBuilder::kFootLift, -6}, math::Identity());

  FighterDef bot = base;
  bot.library = &library;
  SceneNode& botTpl = FighterBuilder::Build(s, bot);
  s.Instantiate(botTpl, {-3.5f, -FighterBuilder::kFootLift, 4.5f}, math::FromEuler({0, 160, 0}));
  s.Instantiate(botTpl, {3.5f, -FighterBuilder::kFootLift, 4.5f}, math::FromEuler({0, 200, 0}));
  return player;
}

// The camera rig following the player.
CameraController& BuildCameraRig(Scene& s, SceneNode& arena, SceneNode& player) {
  const Vec3 camEuler(38, 0, 0);
  const Vec3 offSet(0, -0.4f, 0);  // the player sits above the panel
  const float zoom = 17;
  Camera& cam = MakeMainCamera(s, Vec3(0));
  SceneNode& camNode = cam.Node();
  camNode.SetEulerAngles(camEuler);
  camNode.SetPosition(player.Position() + offSet - camNode.Forward() * zoom);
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
  return rig;
}

// What BuildPanel makes that the referee needs.
struct DuelUi {
  UIText* banner;
  UIDrawer* drawer;
  SceneNode* endButtons;
};

// Two buttons side by side in the middle of the screen, switched off until
// the end of the duel: the duel again, or the arena level.
SceneNode& BuildEndButtons(Scene& s, SceneNode& ui) {
  SceneNode& row = MakeUiNode(s, "EndButtons", &ui, {kReference.x / 2, kReference.y * 0.45f}, {1000, 200});
  auto style = [](ButtonParts b, Rgba color) {
    b.image->shape = UIImage::Shape::RoundedRect;
    b.image->cornerRadius = 75;
    b.image->color = color;
    b.image->borderWidth = 5;
    b.image->borderColor = Rgba(1, 1, 1, 0.9f);
    b.label->color = Rgba(1, 1, 1, 1);
  };
  ButtonParts again = MakeButton(s, "AgainButton", &row, {-250, 0}, {440, 150}, "AGAIN", 80);
  style(again, Rgba(0.34f, 0.84f, 0.42f, 1));
  again.button->onClick = [scene = &s] { scene->Load(scene->ActiveBuildIndex()); };
  ButtonParts arena = MakeButton(s, "ArenaButton", &row, {250, 0}, {440, 150}, "ARENA", 80);
  style(arena, Rgba(0.98f, 0.62f, 0.22f, 1));
  arena.button->onClick = [scene = &s] { scene->Load(0); };
  row.SetActive(false);
  return row;
}

// The sketch panel across the lower screen, the banner over the top and
// the buttons for the end.
DuelUi BuildPanel(Scene& s, SketchLibrary& library) {
  SceneNode& ui = MakeCanvas(s, kReference).Node();
  const Vec2 panelSize(1000, 520);
  CardLook card;
  card.color = Rgba(1, 1, 1, 0.45f);
  card.cornerRadius = 28;
  card.borderWidth = 4;
  card.borderColor = Rgba(1, 1, 1, 0.85f);
  UIDrawer& drawer = MakeSketchPanel(s, library, &ui, {kReference.x / 2, 40 + panelSize.y / 2}, panelSize, card);
  // One sketch unit per 12 screen pixels between points, as the library's
  // sketches are spaced.
  drawer.drawDistanceTreshold = 12;
  drawer.scaleFactor = 1.0f / 12;
  drawer.width = 6;
  drawer.lineColor = Rgba(0.10f, 0.12f, 0.28f, 1);
  drawer.particleLimit = 400;

  UIText& banner = MakeLabel(s, "Banner", &ui, {kReference.x / 2, kReference.y - 150}, {1000, 120}, "", 96);
  return {&banner, &drawer, &BuildEndButtons(s, ui)};
}

void Build(Scene& s) {
  SceneNode& arena = BuildPlatform(s);
  MakeSun(s, Vec3(0.35f, -0.9f, 0.5f));
  MakeArmWorkshop(s, 2.2f);
  SceneNode& popup = BuildPopup(s);
  SketchLibrary& library = MakeSketchLibrary(s);
  SceneNode& player = BuildFighters(s, popup, library);
  CameraController& rig = BuildCameraRig(s, arena, player);
  DuelUi ui = BuildPanel(s, library);

  DuelReferee& referee = s.CreateNode("Referee").AddComponent<DuelReferee>();
  referee.player = player.GetComponent<PlayerCharacter>();
  referee.banner = ui.banner;
  referee.library = &library;
  referee.panel = ui.drawer;
  referee.rig = &rig;
  referee.platform = &arena;
  referee.endButtons = ui.endButtons;
  MakeEffects(s, arena);
  // An ordinary duel shove is an ordinary push to the ear.
  MakeSoundCues(s).referencePush = kPushForce;
}

SceneRegistration reg(2, "duel", Build);

}  // namespace
