// The game's level: a floating arena of crumbling tiles over a kill zone
// (its layout and the number of computer fighters from the level plan), the
// player's fighter (ringed and marked) and the computer fighters, the camera
// rig following the player, the heads-up display (level, kills, rank,
// fighters left, money with its coin), the play button and countdown, the
// sketch panel across the lower part of the screen with its hint, the
// wardrobe of looks above the play button, the end panel (a victory or
// knock-out card with a button to go on), and the editor-only save button.

#include <algorithm>
#include <cmath>
#include <string>

#include "analytics/FBAnalytics.h"
#include "analytics/GA.h"
#include "arena/ArenaPlan.h"
#include "arena/CrumblingFloor.h"
#include "arena/Destroyer.h"
#include "arena/MoveToIcon.h"
#include "arena/PlusOne.h"
#include "core/engine/Engine.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "core/render/Camera.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/FighterBuilder.h"
#include "fighters/PlayerCharacter.h"
#include "match/LookPicker.h"
#include "hud/CoinSpin.h"
#include "hud/Confetti.h"
#include "hud/FightersLeft.h"
#include "hud/MoneyCounter.h"
#include "hud/PlayerMarker.h"
#include "hud/SketchHint.h"
#include "hud/WorldLabels.h"
#include "match/UiManager.h"
#include "match/Wardrobe.h"
#include "presentation/CameraController.h"
#include "scenes/LevelPlan.h"
#include "scenes/SceneKit.h"
#include "scenes/ScreenAnchor.h"
#include "sketching/SketchLibrary.h"
#include "sketching/UIDrawer.h"

namespace {

using namespace SceneKit;

// --- The arena --------------------------------------------------------------

constexpr float kKillZoneY = -30;    // far enough below for a visible fall
// Seconds without a death before the rim starts to crumble, and between
// one ring and the next: a player who never draws stands on the rim and
// goes with the first ring.
constexpr float kQuietSeconds = 10;
constexpr float kRingSeconds = 4;
// The arms' thickness in sketch units: thick enough that a bent arm still
// meets the fighters it sweeps past, not only a straight one.
constexpr float kArmThickness = 4;

const Rgba kPlayerColor{0.22f, 0.55f, 0.98f, 1};

// The level's floor of crumbling tiles (its layout from the level plan),
// with a few stones floating around it and, on the square, low posts at
// the corners so the edge reads from any angle.
CrumblingFloor& BuildArena(Scene& s, const ArenaPlan& plan) {
  CrumblingFloor& floor = CrumblingFloor::Build(s, plan, CrumblingFloor::Look());
  const Rgba rock[] = {{0.56f, 0.43f, 0.33f, 1}, {0.48f, 0.36f, 0.28f, 1}, {0.40f, 0.30f, 0.24f, 1},
                       {0.33f, 0.25f, 0.21f, 1}};
  const float reach = plan.HalfExtent() / 13;  // the stones keep clear of wider layouts
  const Vec3 stones[] = {{-17, -4, 6}, {16, -2, -9}, {-9, -8, -17}, {13, -7, 15}, {2, -11, 19}};
  for (size_t i = 0; i < std::size(stones); ++i) {
    float r = 1.2f + 0.5f * float(i % 3);
    const Vec3 at(stones[i].x * reach, stones[i].y, stones[i].z * reach);
    SceneNode& st = MakeSolid(s, "Stone", nullptr, Primitives::Sphere(12, 8), rock[i % 4], at, {r * 1.4f, r, r});
    MakeSolid(s, "Moss", &st, Primitives::Sphere(12, 8), Rgba(0.45f, 0.74f, 0.36f, 1), {0, 0.35f, 0}, {0.9f, 0.4f, 0.9f});
  }
  if (plan.layout == ArenaPlan::Layout::Square) {
    const float corner = plan.HalfExtent() - 0.5f;
    for (int cx = -1; cx <= 1; cx += 2)
      for (int cz = -1; cz <= 1; cz += 2)
        if (SceneNode* tile = floor.TileUnder({cx * corner, cz * corner})) {
          // On the corner tile, so it goes with it.
          SceneNode& post = MakeSolid(s, "Post", tile, Primitives::Cylinder(16), Rgba(0.98f, 0.84f, 0.35f, 1),
                                      {0, 0.25f, 0}, {0.6f, 0.25f, 0.6f});
          post.SetPosition({cx * corner, 0.25f, cz * corner});
        }
  }
  return floor;
}

// --- Fighters -----------------------------------------------------------------

// The kill popup: a world-space label that faces the camera and goes within
// 2 seconds; its first child holds the text that later kills rewrite.
SceneNode& BuildPopup(Scene& s) {
  SceneNode& popup = s.CreateTemplate("KillPopup");
  popup.SetLocalScale(Vec3(0.012f));
  popup.AddComponent<UICanvas>().worldSpace = true;
  popup.AddComponent<PlusOne>().Direction = {0, 0.3f, 0};
  SceneNode& label = s.CreateNode("Text", &popup);
  label.AddComponent<UIRect>().size = {300, 140};
  UIText& t = label.AddComponent<UIText>();
  t.text = "+1";
  t.fontSize = 130;
  t.color = Rgba(1.0f, 0.86f, 0.25f, 1);
  t.outline = true;
  return popup;
}

// The coin of a burst: a gold coin on its edge, spinning, that rests, then
// flies to the money icon and shrinks into it. The root keeps the body and
// the flight as they always were (its squashed scale included, which the
// flight blends, and the end of the flight right in front of the camera);
// the look hangs under a child that keeps it round, spins it and keeps it
// from looming as it nears the camera.
SceneNode& BuildCoin(Scene& s) {
  SceneNode& coin = s.CreateTemplate("Coin");
  coin.SetLocalScale({1.1f, 1.1f, 0.3f});
  RigidBody& body = coin.AddComponent<RigidBody>();
  body.SetUseGravity(false);
  body.SetMass(0.1f);
  coin.AddComponent<MoveToIcon>().targetScale = Vec3(0.12f, 0.12f, 0.04f);
  SceneNode& look = s.CreateNode("Look", &coin);
  CoinSpin& shine = look.AddComponent<CoinSpin>();
  shine.size = 1.3f;
  shine.maxScreenShare = 0.04f;
  SceneNode& spin = s.CreateNode("Spin", &look);
  SceneNode& disc = s.CreateNode("Disc", &spin);
  disc.SetLocalEulerAngles({90, 0, 0});  // the faces look along the coin's z
  MakeSolid(s, "Rim", &disc, Primitives::Cylinder(28), Rgba(0.86f, 0.56f, 0.12f, 1), {0, 0, 0}, {1, 0.07f, 1});
  MakeSolid(s, "Face", &disc, Primitives::Cylinder(28), Rgba(1.0f, 0.80f, 0.22f, 1), {0, 0, 0}, {0.78f, 0.09f, 0.78f});
  MakeSolid(s, "Mark", &disc, Primitives::Cube(), Rgba(1.0f, 0.93f, 0.55f, 1), {0, 0, 0}, {0.16f, 0.2f, 0.4f});
  return coin;
}

// --- User interface -------------------------------------------------------------
//
// The layout is in reference units, 1080 across the short side of the
// screen. Each corner group, the top line, the middle of the screen and the
// end card sits under a ScreenAnchor that puts it at its screen point every
// frame with the current scale, so the display follows a resized or turned
// window. The sketch panel and its hint stay in screen pixels (the panel
// maps pixels to sketch points) and are laid out by ArenaLayout.

constexpr float kReference = 1080;

float ShortSideScale(Vec2 screen) { return std::min(screen.x, screen.y) / kReference; }

Vec2 ScreenNow(const Scene& s) {
  const Engine* e = s.GetEngine();
  Vec2 screen = e ? e->input.ScreenSize() : Vec2(1280, 720);
  if (!math::IsFinite(screen)) screen = Vec2(1280, 720);
  return glm::max(screen, Vec2(64));
}

// A node kept at `anchor` (share of the screen) plus `offset` (reference
// units), scaled to the screen.
SceneNode& Anchored(Scene& s, const char* name, SceneNode* parent, Vec2 anchor, Vec2 offset, Vec2 size) {
  SceneNode& n = MakeUiNode(s, name, parent, {0, 0}, size);
  ScreenAnchor& a = n.AddComponent<ScreenAnchor>();
  a.anchor = anchor;
  a.offset = offset;
  a.referenceSize = Vec2(kReference);
  a.Apply();
  return n;
}

UIText& Label(Scene& s, const char* name, SceneNode* parent, Vec2 pos, Vec2 size, const char* text, float fontSize) {
  return MakeLabel(s, name, parent, pos, size, text, fontSize);
}

UIText& AnchoredLabel(Scene& s, const char* name, SceneNode* parent, Vec2 anchor, Vec2 offset, Vec2 size,
                      const char* text, float fontSize) {
  UIText& t = Anchored(s, name, parent, anchor, offset, size).AddComponent<UIText>();
  t.text = text;
  t.fontSize = fontSize;
  t.outline = true;
  return t;
}

// Sizes in the node's own units (reference units under an anchor).
UIImage& Card(SceneNode& n, Rgba top, Rgba bottom, float radius) {
  CardLook look;
  look.color = top;
  look.bottomColor = bottom;
  look.cornerRadius = radius;
  look.borderWidth = 5;
  return AddCard(n, look);
}

// A rounded button with its label filling it; `onClick` bound in the scene.
void StyleButton(SceneNode& b, Vec2 size, Rgba top, Rgba bottom) {
  Card(b, top, bottom, size.y * 0.5f);
  b.AddComponent<UIButton>();
}

SceneNode& ButtonLabel(Scene& s, SceneNode& b, Vec2 size, const char* text, Rgba bottom) {
  UIText& t = Label(s, "Label", &b, {0, 0}, size, text, size.y * 0.5f);
  t.outlineColor = Rgba(bottom.r * 0.5f, bottom.g * 0.5f, bottom.b * 0.5f, 1);
  return b;
}

SceneNode& AnchoredButton(Scene& s, const char* name, SceneNode* parent, Vec2 anchor, Vec2 offset, Vec2 size,
                          const char* text, Rgba top, Rgba bottom) {
  SceneNode& b = Anchored(s, name, parent, anchor, offset, size);
  StyleButton(b, size, top, bottom);
  return ButtonLabel(s, b, size, text, bottom);
}

SceneNode& ChildButton(Scene& s, const char* name, SceneNode& parent, Vec2 pos, Vec2 size, const char* text,
                       Rgba top, Rgba bottom) {
  SceneNode& b = MakeUiNode(s, name, &parent, pos, size);
  StyleButton(b, size, top, bottom);
  return ButtonLabel(s, b, size, text, bottom);
}

// The sketch panel across the lower part of the screen and the hint above
// it, in screen pixels, and the camera's view for the screen's shape. The
// panel keeps its place, size and stroke spacing while a stroke is drawn:
// a stroke measured against a panel that moves under it would bend.
class ArenaLayout final : public Component {
  INKFIST_COMPONENT(ArenaLayout)
 public:
  Ref<UIDrawer> drawer;
  Ref<UIText> hint;
  Ref<Camera> camera;

  void Apply() {
    const Vec2 screen = ScreenNow(GetScene());
    const float u = ShortSideScale(screen);
    const ArenaScreenPlan plan = PlanArenaScreen(screen, GetEngine().input.SafeInsets());
    if (Camera* cam = camera.Get()) {
      cam->fieldOfView = plan.fieldOfView;
      cam->viewCenter = plan.viewCenter;
    }
    UIDrawer* d = drawer.Get();
    if (!d) return;
    SceneNode& panel = d->Node();
    UIRect* rect = panel.GetComponent<UIRect>();
    if (!rect) return;
    if (!d->drawing()) {
      rect->size = plan.panelSize;
      const Vec3 at(plan.panelCenter, 0);
      if (panel.Position() != at) panel.SetPosition(at);
      if (UIImage* card = panel.GetComponent<UIImage>()) {
        card->cornerRadius = 34 * u;
        card->borderWidth = 5 * u;
      }
      const float step = plan.step;
      d->drawDistanceTreshold = step;
      d->width = std::max(4.0f, 12 * u);
      d->scaleFactor = kArenaStrokeStep / step;  // consecutive points one step apart in sketch units
    }
    if (UIText* t = hint.Get()) {
      const ScreenRect r = rect->Screen();
      const Vec3 at(r.Center().x, r.max.y + 40 * u, 0);
      if (t->Node().Position() != at) t->Node().SetPosition(at);
      if (UIRect* hr = t->GetComponent<UIRect>()) hr->size = {r.Size().x, 70 * u};
      t->fontSize = 46 * u;
    }
  }

  void OnCreate() override { Apply(); }
  void OnFrame() override { Apply(); }
  void OnLateFrame() override { Apply(); }
};

// --- The level, stage by stage ---------------------------------------------------
//
// Build runs the stages in order; each adds its nodes after the ones before
// (the order of roots and of start hooks follows it) and leaves what later
// stages wire up in the Level.

struct Level {
  LevelPlan plan;
  ArenaPlan ground;
  SceneNode* arena = nullptr;
  CrumblingFloor* floor = nullptr;
  Destroyer* destroyer = nullptr;
  SceneNode* popup = nullptr;
  SketchLibrary* library = nullptr;
  PlayerCharacter* player = nullptr;
  Camera* camera = nullptr;
  SceneNode* hud = nullptr;
  UIText* levelText = nullptr;
  UIText* killText = nullptr;
  UIText* rankText = nullptr;
  UIText* noteText = nullptr;
  SceneNode* coinIcon = nullptr;
  UIDrawer* drawer = nullptr;
  UIText* countdown = nullptr;
  UIText* banner = nullptr;
  SceneNode* play = nullptr;
  SceneNode* save = nullptr;
  SceneNode* endPanel = nullptr;
  UIText* finalKills = nullptr;
  UIText* finalRank = nullptr;
  UIText* endTitle = nullptr;
  SceneNode* restart = nullptr;
  SceneNode* confetti = nullptr;
};

// Services that outlive the scene (the first load keeps them; later
// loads' copies remove themselves), and the light.
void BuildServices(Scene& s) {
  s.CreateNode("Analytics").AddComponent<GA>();
  s.CreateNode("AppEvents").AddComponent<FBAnalytics>();
  MakeSun(s, Vec3(0.35f, -1.0f, 0.55f));
}

// The arena, the kill zone with its coin, the arm builder and the popup.
void BuildWorld(Scene& s, Level& l) {
  l.floor = &BuildArena(s, l.ground);
  l.floor->quietSeconds = kQuietSeconds;
  l.floor->ringSeconds = kRingSeconds;
  l.arena = &l.floor->Node();
  SceneNode& killZone = s.CreateNode("KillZone");
  killZone.SetPosition({0, kKillZoneY, 0});
  killZone.AddComponent<BoxCollider>().SetSize({600, 4, 600});
  l.destroyer = &killZone.AddComponent<Destroyer>();
  l.destroyer->moneyPrefab = &BuildCoin(s);

  MakeArmWorkshop(s, kArmThickness);
  l.popup = &BuildPopup(s);
}

// The player at the near edge, the computer fighters around the far side
// (where the plan puts them), all facing the middle, the computer fighters
// arming themselves from the library. The builder's defaults are this
// arena's fighter; the level makes the computer fighters stronger.
void BuildFighters(Scene& s, Level& l) {
  l.library = &MakeSketchLibrary(s);
  FighterDef fighter;
  fighter.lookAt = Vec3(0);
  fighter.plusOne = l.popup;
  fighter.library = l.library;
  FighterDef you = fighter;
  you.kind = FighterDef::Kind::Player;
  you.name = "You";
  you.position = l.ground.playerStart;
  you.areaCenter = l.ground.areaCenter;
  you.color = kPlayerColor;
  if (Engine* e = s.GetEngine()) {  // the look the player bought and wears
    const Wardrobe::Look& look = Wardrobe(e->platform.prefs).Current();
    you.color = look.color;
    you.hat = look.hat;
  }
  l.player = FighterBuilder::Build(s, you).GetComponent<PlayerCharacter>();
  for (const Vec3& at : l.ground.starts) {
    FighterDef ai = fighter;  // colour and name drawn at start
    ai.position = at;
    ai.areaCenter = l.ground.areaCenter;
    ai.pushForce *= l.plan.aiPush;
    ai.moveSpeed *= l.plan.aiSpeed;
    FighterBuilder::Build(s, ai);
  }
}

// The camera rig: high behind the player, looking down over the arena.
// Its field of view follows the screen's shape (ArenaLayout).
void BuildCameraRig(Scene& s, Level& l) {
  Camera& cam = MakeMainCamera(s, {0, 16, -22});
  l.camera = &cam;
  SceneNode& camNode = cam.Node();
  camNode.SetEulerAngles({56, 0, 0});
  cam.vignette = 0.18f;
  cam.background = Rgba(0.55f, 0.80f, 0.98f, 1);
  CameraController& rig = camNode.AddComponent<CameraController>();
  rig.center = l.arena;
  rig.maxDist = 60;
  rig.offSet = {0, 0, 5};
  rig.Target = &l.player->Node();
  rig.minZoom = 42;
  rig.maxZoom = 56;
  rig.desmoothFactor = 3;
  rig.smoothPosition = true;
  rig.smoothRotation = true;
}

// The heads-up display: the level along the top with the fighters left
// under it, kills and rank in the top-left corner, money in the top-right
// one; the name tags kept apart and the player's ring and chevron.
void BuildHud(Scene& s, Level& l) {
  const Vec2 topLeft(0, 1), topRight(1, 1), topCentre(0.5f, 1);
  SceneNode& hud = s.CreateNode("HUD");
  l.hud = &hud;
  l.levelText = &AnchoredLabel(s, "Level", &hud, topCentre, {0, -90}, {500, 90}, "LEVEL", 78);
  l.levelText->shadow = true;

  SceneNode& killCard = Anchored(s, "KillsCard", &hud, topLeft, {170, -180}, {290, 90});
  Card(killCard, Rgba(0.95f, 0.36f, 0.36f, 0.95f), Rgba(0.80f, 0.22f, 0.26f, 0.95f), 45);
  l.killText = &Label(s, "Kills", &killCard, {0, 0}, {290, 90}, "KILLS 0", 54);

  SceneNode& rankCard = Anchored(s, "RankCard", &hud, topLeft, {170, -285}, {290, 90});
  Card(rankCard, Rgba(0.40f, 0.50f, 0.98f, 0.95f), Rgba(0.28f, 0.36f, 0.85f, 0.95f), 45);
  l.rankText = &Label(s, "Rank", &rankCard, {0, 0}, {290, 90}, "RANK -", 54);

  SceneNode& moneyCard = Anchored(s, "MoneyCard", &hud, topRight, {-170, -180}, {290, 90});
  Card(moneyCard, Rgba(0.20f, 0.22f, 0.32f, 0.85f), Rgba(0.12f, 0.13f, 0.22f, 0.85f), 45);
  // The coin icon is the parent of the money text: coins fly to it.
  SceneNode& coinIcon = MakeCoinIcon(s, "CoinIcon", &moneyCard, {-95, 0}, 70).Node();
  l.noteText = &Label(s, "Money", &coinIcon, {130, 0}, {170, 90}, "0", 58);
  l.noteText->align = UIText::Align::Left;
  l.coinIcon = &coinIcon;

  // Fighters left: a small figure and the count, on a pill of its own.
  SceneNode& leftCard = Anchored(s, "LeftCard", &hud, topCentre, {0, -182}, {250, 80});
  Card(leftCard, Rgba(0.20f, 0.22f, 0.32f, 0.85f), Rgba(0.12f, 0.13f, 0.22f, 0.85f), 40);
  SceneNode& left = MakeUiNode(s, "Left", &leftCard, {0, 0}, {250, 80});
  SceneNode& head = MakeUiNode(s, "FigureHead", &left, {-78, 14}, {26, 26});
  UIImage& headImg = head.AddComponent<UIImage>();
  headImg.shape = UIImage::Shape::Circle;
  SceneNode& torso = MakeUiNode(s, "FigureBody", &left, {-78, -16}, {42, 30});
  UIImage& torsoImg = torso.AddComponent<UIImage>();
  torsoImg.shape = UIImage::Shape::RoundedRect;
  torsoImg.cornerRadius = 14;
  UIText& leftText = Label(s, "FightersLeft", &left, {26, 0}, {170, 80}, "", 50);
  FightersLeft& count = hud.AddComponent<FightersLeft>();
  count.text = &leftText;
  count.pop = &left;

  hud.AddComponent<WorldLabels>();
  PlayerMarker::Make(s, l.player->Node(), FighterBuilder::kFootLift);

  MakeMuteButton(s, Anchored(s, "MuteButton", &hud, topRight, {-70, -385}, {100, 100}));
}

// The sketch panel across the lower part of the screen and its hint,
// placed by ArenaLayout.
void BuildSketchPanel(Scene& s, Level& l) {
  CardLook panelCard;
  panelCard.color = Rgba(1, 1, 1, 0.50f);
  panelCard.bottomColor = Rgba(0.92f, 0.95f, 1, 0.42f);
  UIDrawer& drawer = MakeSketchPanel(s, *l.library, nullptr, {0, 0}, {100, 100}, panelCard);
  l.drawer = &drawer;
  drawer.lineColor = Rgba(0.10f, 0.13f, 0.30f, 1);
  drawer.particleLimit = kArenaStrokePoints;
  drawer.ClearAtEnd = true;
  UIText& hint = Label(s, "Hint", nullptr, {0, 0}, {100, 70}, "DRAW YOUR ARMS", 46);
  hint.color = Rgba(1, 1, 1, 0.95f);
  ArenaLayout& layout = l.hud->AddComponent<ArenaLayout>();
  layout.drawer = &drawer;
  layout.hint = &hint;
  layout.camera = l.camera;
  layout.Apply();
  SketchHint::Make(s, drawer, hint);
}

// The countdown and play button over the middle of the screen, and the
// designer's button that appends the last stroke to the library, under the
// money card.
void BuildButtons(Scene& s, Level& l) {
  l.countdown = &AnchoredLabel(s, "Countdown", nullptr, {0.5f, 0.70f}, {0, 0}, {900, 260}, "", 210);
  l.countdown->color = Rgba(1.0f, 0.88f, 0.30f, 1);
  l.countdown->shadow = true;
  // The floor's news ("THE EDGE CRUMBLES!"), empty while there is none.
  l.banner = &AnchoredLabel(s, "Banner", nullptr, {0.5f, 0.74f}, {0, 0}, {1000, 140}, "", 84);
  l.banner->color = Rgba(1.0f, 0.55f, 0.25f, 1);
  l.banner->shadow = true;
  l.floor->banner = l.banner;
  l.play = &AnchoredButton(s, "PlayButton", nullptr, {0.5f, 0.68f}, {0, 0}, {460, 170}, "PLAY",
                           Rgba(0.34f, 0.84f, 0.42f, 1), Rgba(0.18f, 0.64f, 0.30f, 1));

  const Vec2 topRight(1, 1);
  l.save = &AnchoredButton(s, "SaveButton", nullptr, topRight, {-150, -290}, {240, 90}, "SAVE",
                           Rgba(0.98f, 0.62f, 0.22f, 1), Rgba(0.85f, 0.45f, 0.12f, 1));
  l.save->GetComponent<UIButton>()->onClick = [panel = Ref<UIDrawer>(l.drawer)] {
    if (UIDrawer* p = panel.Get()) p->SaveDrawn();
  };
}

// The wardrobe: a card under the rank showing the saved coins, which opens
// and closes the shelf of looks over the panel, which cannot be drawn on
// before the level starts: one round
// swatch per look with its name, or its price while not owned. Both go when
// the countdown starts.
void BuildWardrobe(Scene& s, Level& l) {
  SceneNode& opener = Anchored(s, "Wardrobe", nullptr, {0, 1}, {170, -390}, {290, 90});
  StyleButton(opener, {290, 90}, Rgba(0.98f, 0.78f, 0.30f, 0.95f), Rgba(0.90f, 0.58f, 0.16f, 0.95f));
  MakeCoinIcon(s, "BankCoin", &opener, {-95, 0}, 62);
  UIText& bank = Label(s, "Bank", &opener, {40, 0}, {180, 90}, "0", 54);
  bank.outlineColor = Rgba(0.45f, 0.28f, 0.05f, 1);
  LookPicker& picker = opener.AddComponent<LookPicker>();
  picker.player = l.player;
  picker.bankText = &bank;

  const auto looks = Wardrobe::Catalogue();
  const float swatch = 110, gap = 22;
  const float rowWidth = 60 + float(looks.size()) * (swatch + gap);
  SceneNode& shelf = Anchored(s, "WardrobeShelf", nullptr, {0.5f, 0.19f}, {0, 0}, {rowWidth, 290});
  Card(shelf, Rgba(0.20f, 0.22f, 0.32f, 0.94f), Rgba(0.12f, 0.13f, 0.22f, 0.94f), 40);
  Label(s, "Title", &shelf, {0, 100}, {rowWidth, 70}, "LOOKS", 54);
  picker.shelf = &shelf;
  Ref<LookPicker> pick(&picker);
  for (size_t i = 0; i < looks.size(); ++i) {
    const float x = -rowWidth / 2 + 30 + swatch / 2 + float(i) * (swatch + gap);
    SceneNode& b = MakeUiNode(s, "Look", &shelf, {x, -5}, {swatch, swatch});
    UIImage& img = b.AddComponent<UIImage>();
    img.shape = UIImage::Shape::Circle;
    b.AddComponent<UIButton>().onClick = [pick, i] {
      if (LookPicker* p = pick.Get()) p->Pick(int(i));
    };
    picker.swatches.push_back(&img);
    picker.prices.push_back(&Label(s, "Price", &shelf, {x, -98}, {swatch + gap, 48}, "", 34));
  }
  opener.GetComponent<UIButton>()->onClick = [pick] {
    if (LookPicker* p = pick.Get()) p->ToggleShelf();
  };
  shelf.SetActive(false);
}

// The end panel, switched off: a shade over the whole screen (in pixels)
// with the card of the final kills and rank in the middle.
void BuildEndPanel(Scene& s, Level& l) {
  SceneNode& endPanel = MakeUiNode(s, "EndPanel", nullptr, {0, 0}, ScreenNow(s));
  l.endPanel = &endPanel;
  ScreenAnchor& shadeAnchor = endPanel.AddComponent<ScreenAnchor>();
  shadeAnchor.scaleNode = false;
  shadeAnchor.fillScreen = true;
  shadeAnchor.Apply();
  UIImage& shade = endPanel.AddComponent<UIImage>();
  shade.color = Rgba(0.05f, 0.07f, 0.16f, 0.55f);  // also keeps touches off the panel below
  SceneNode& endCard = Anchored(s, "EndCard", &endPanel, {0.5f, 0.52f}, {0, 0}, {760, 820});
  // Confetti flies between the shade and the card.
  l.confetti = &MakeUiNode(s, "Confetti", &endPanel, {0, 0}, {0, 0});
  endCard.SetSiblingIndex(endPanel.ChildCount());
  Card(endCard, Rgba(1, 1, 1, 1), Rgba(0.88f, 0.92f, 1, 1), 60);  // opaque: the arena stays behind it
  UIText& endTitle = Label(s, "Title", &endCard, {0, 300}, {720, 120}, "", 96);
  endTitle.color = Rgba(0.20f, 0.30f, 0.80f, 1);
  endTitle.outline = false;
  l.endTitle = &endTitle;
  const Rgba ink(0.12f, 0.14f, 0.30f, 1);
  l.finalKills = &Label(s, "FinalKills", &endCard, {-170, 70}, {320, 260}, "KILL\n0", 84);
  l.finalKills->color = ink;
  l.finalKills->outline = false;
  l.finalRank = &Label(s, "FinalRank", &endCard, {170, 70}, {320, 260}, "RANK\n0", 84);
  l.finalRank->color = ink;
  l.finalRank->outline = false;
  l.restart = &ChildButton(s, "RestartButton", endCard, {0, -260}, {460, 150}, "",
                           Rgba(0.98f, 0.62f, 0.22f, 1), Rgba(0.88f, 0.42f, 0.12f, 1));
  endPanel.SetActive(false);
}

// The match controller on the display, and what the buttons and the arena
// report handed to it.
void BuildMatch(Level& l) {
  UiManager& ui = l.hud->AddComponent<UiManager>();
  ui.KillText = l.killText;
  ui.RankText = l.rankText;
  ui.NoteText = l.noteText;
  ui.CountdownText = l.countdown;
  ui.levelText = l.levelText;
  ui.SetFinalTexts(l.finalKills, l.finalRank);
  ui.SetEndTexts(l.endTitle, l.restart->FindChild("Label")->GetComponent<UIText>());
  ui.drawPanel = l.drawer;
  ui.saveButon = l.save;
  ui.playButton = l.play;
  ui.GameOverPanel = l.endPanel;
  ui.player = l.player;
  Ref<UiManager> match(&ui);
  // The floor counts toward its first crumble from the play button on.
  l.play->GetComponent<UIButton>()->onClick = [match, floor = Ref<CrumblingFloor>(l.floor)] {
    if (match) match->StartGame();
    if (CrumblingFloor* f = floor.Get()) f->Begin();
  };
  l.restart->GetComponent<UIButton>()->onClick = [match] {
    if (match) match->Restart();
  };

  // What the arena reports, the match controller hears.
  l.destroyer->onFighterFell = [match](Character& fighter) {
    if (match) match->FighterFell(fighter);
  };
  MoveToIcon& coin = *l.destroyer->moneyPrefab->GetComponent<MoveToIcon>();
  coin.Target = l.noteText->Node().Parent();
  coin.onLanded = [match](int value) {
    if (match) match->AddMoney(value);
  };

  MoneyCounter& money = l.hud->AddComponent<MoneyCounter>();
  money.match = &ui;
  money.text = l.noteText;
  money.icon = l.coinIcon;
  l.hud->AddComponent<Confetti>().container = l.confetti;
}

void Build(Scene& s) {
  Level l;
  Engine* engine = s.GetEngine();
  l.plan = LevelPlan::For(engine ? static_cast<long long>(UiManager::Level(engine->platform)) + 1 : 1);
  l.ground = ArenaPlan::Make(l.plan.layout, l.plan.computerFighters);
  BuildServices(s);
  BuildWorld(s, l);
  BuildFighters(s, l);
  BuildCameraRig(s, l);
  BuildHud(s, l);
  BuildSketchPanel(s, l);
  BuildButtons(s, l);
  BuildWardrobe(s, l);
  BuildEndPanel(s, l);
  BuildMatch(l);
  MakeEffects(s, *l.arena);
  MakeSoundCues(s);
}

SceneRegistration reg(0, "arena", Build);

}  // namespace
