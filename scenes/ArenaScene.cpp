// The game's level: a floating arena over a kill zone, the player's fighter
// and five computer fighters, the camera rig following the player, the
// heads-up display (level, kills, rank, money with its coin), the play
// button and countdown, the sketch panel across the lower part of the
// screen, the end panel with a restart button, and the editor-only save
// button.

#include <algorithm>
#include <cmath>
#include <string>

#include "analytics/FBAnalytics.h"
#include "analytics/GA.h"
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
#include "match/UiManager.h"
#include "presentation/CameraController.h"
#include "scenes/SceneKit.h"
#include "scenes/ScreenAnchor.h"
#include "sketching/SketchLibrary.h"
#include "sketching/UIDrawer.h"

namespace {

using namespace SceneKit;

// --- The arena --------------------------------------------------------------

constexpr float kArenaHalf = 13;     // the square floor is 26 x 26, top at y = 0
constexpr float kKillZoneY = -30;    // far enough below for a visible fall
// The computer fighters start on this ring, fanned across the far half,
// far enough apart that their first arms do not reach each other.
constexpr float kStartRing = 9;

const Rgba kPlayerColor{0.22f, 0.55f, 0.98f, 1};

// A grassy slab on a tapering rock, with a few stones floating around it.
SceneNode& BuildArena(Scene& s) {
  SceneNode& arena = s.CreateNode("Arena");
  BoxCollider& floor = arena.AddComponent<BoxCollider>();
  floor.SetSize({2 * kArenaHalf, 2, 2 * kArenaHalf});
  floor.SetCenter({0, -1, 0});

  const float w = 2 * kArenaHalf;
  MakeSolid(s, "Grass", &arena, Primitives::Cube(), Rgba(0.47f, 0.78f, 0.38f, 1), {0, -0.2f, 0}, {w, 0.4f, w});
  MakeSolid(s, "GrassEdge", &arena, Primitives::Cube(), Rgba(0.38f, 0.66f, 0.31f, 1), {0, -0.55f, 0},
        {w + 0.3f, 0.3f, w + 0.3f});
  const Rgba rock[] = {{0.56f, 0.43f, 0.33f, 1}, {0.48f, 0.36f, 0.28f, 1}, {0.40f, 0.30f, 0.24f, 1},
                       {0.33f, 0.25f, 0.21f, 1}};
  for (int i = 0; i < 4; ++i) {
    float k = 1.0f - 0.22f * float(i);
    MakeSolid(s, "Rock", &arena, Primitives::Cube(), rock[i], {0, -1.4f - 1.3f * float(i), 0},
          {w * k, 1.4f, w * k});
  }
  MakeSolid(s, "Tip", &arena, Primitives::Sphere(), rock[3], {0, -6.4f, 0}, {6, 4, 6});
  const Vec3 stones[] = {{-17, -4, 6}, {16, -2, -9}, {-9, -8, -17}, {13, -7, 15}, {2, -11, 19}};
  for (size_t i = 0; i < std::size(stones); ++i) {
    float r = 1.2f + 0.5f * float(i % 3);
    SceneNode& st = MakeSolid(s, "Stone", nullptr, Primitives::Sphere(12, 8), rock[i % 4], stones[i], {r * 1.4f, r, r});
    MakeSolid(s, "Moss", &st, Primitives::Sphere(12, 8), Rgba(0.45f, 0.74f, 0.36f, 1), {0, 0.35f, 0}, {0.9f, 0.4f, 0.9f});
  }
  // Low posts at the corners so the edge reads from any angle.
  for (int cx = -1; cx <= 1; cx += 2)
    for (int cz = -1; cz <= 1; cz += 2)
      MakeSolid(s, "Post", &arena, Primitives::Cylinder(16), Rgba(0.98f, 0.84f, 0.35f, 1),
            {cx * (kArenaHalf - 0.5f), 0.25f, cz * (kArenaHalf - 0.5f)}, {0.6f, 0.25f, 0.6f});
  return arena;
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

// The coin of a burst: a gold disc that rests, then flies to the money icon.
SceneNode& BuildCoin(Scene& s) {
  SceneNode& coin = s.CreateTemplate("Coin");
  coin.SetLocalScale({1.1f, 1.1f, 0.3f});
  coin.AddComponent<MeshFilter>().mesh = Primitives::Sphere(16, 10);
  coin.AddComponent<MeshRenderer>().MaterialInstance().color = Rgba(1.0f, 0.82f, 0.2f, 1);
  RigidBody& body = coin.AddComponent<RigidBody>();
  body.SetUseGravity(false);
  body.SetMass(0.1f);
  coin.AddComponent<MoveToIcon>().targetScale = Vec3(0.12f, 0.12f, 0.04f);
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
  SceneNode* arena = nullptr;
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
  UIDrawer* drawer = nullptr;
  UIText* countdown = nullptr;
  SceneNode* play = nullptr;
  SceneNode* save = nullptr;
  SceneNode* endPanel = nullptr;
  UIText* finalKills = nullptr;
  UIText* finalRank = nullptr;
  SceneNode* restart = nullptr;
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
  l.arena = &BuildArena(s);
  SceneNode& killZone = s.CreateNode("KillZone");
  killZone.SetPosition({0, kKillZoneY, 0});
  killZone.AddComponent<BoxCollider>().SetSize({600, 4, 600});
  l.destroyer = &killZone.AddComponent<Destroyer>();
  l.destroyer->moneyPrefab = &BuildCoin(s);

  MakeArmWorkshop(s, 3);
  l.popup = &BuildPopup(s);
}

// The player at the near edge, the computer fighters around the far side,
// all facing the middle, the computer fighters arming themselves from the
// library. The builder's defaults are this arena's fighter.
void BuildFighters(Scene& s, Level& l) {
  l.library = &MakeSketchLibrary(s);
  FighterDef fighter;
  fighter.lookAt = Vec3(0);
  fighter.plusOne = l.popup;
  fighter.library = l.library;
  FighterDef you = fighter;
  you.kind = FighterDef::Kind::Player;
  you.name = "You";
  you.position = {0, 0, -7.5f};
  you.color = kPlayerColor;
  l.player = FighterBuilder::Build(s, you).GetComponent<PlayerCharacter>();
  const int kAis = 5;
  for (int i = 0; i < kAis; ++i) {
    float a = math::kPi * (0.05f + 0.9f * float(i) / float(kAis - 1));  // a fan across the far half
    FighterDef ai = fighter;  // colour and name drawn at start
    ai.position = Vec3(std::cos(a) * kStartRing, 0, std::sin(a) * kStartRing);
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

// The heads-up display: the level along the top, kills and rank in the
// top-left corner, money in the top-right one.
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
  SceneNode& coinIcon = MakeUiNode(s, "CoinIcon", &moneyCard, {-95, 0}, {70, 70});
  UIImage& coinImg = coinIcon.AddComponent<UIImage>();
  coinImg.shape = UIImage::Shape::Circle;
  coinImg.color = Rgba(1.0f, 0.84f, 0.24f, 1);
  coinImg.borderWidth = 7;
  coinImg.borderColor = Rgba(0.86f, 0.55f, 0.10f, 1);
  l.noteText = &Label(s, "Money", &coinIcon, {130, 0}, {170, 90}, "0", 58);
  l.noteText->align = UIText::Align::Left;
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
}

// The countdown and play button over the middle of the screen, and the
// designer's button that appends the last stroke to the library, under the
// money card.
void BuildButtons(Scene& s, Level& l) {
  l.countdown = &AnchoredLabel(s, "Countdown", nullptr, {0.5f, 0.62f}, {0, 0}, {900, 260}, "", 210);
  l.countdown->color = Rgba(1.0f, 0.88f, 0.30f, 1);
  l.countdown->shadow = true;
  l.play = &AnchoredButton(s, "PlayButton", nullptr, {0.5f, 0.58f}, {0, 0}, {460, 170}, "PLAY",
                           Rgba(0.34f, 0.84f, 0.42f, 1), Rgba(0.18f, 0.64f, 0.30f, 1));

  const Vec2 topRight(1, 1);
  l.save = &AnchoredButton(s, "SaveButton", nullptr, topRight, {-150, -290}, {240, 90}, "SAVE",
                           Rgba(0.98f, 0.62f, 0.22f, 1), Rgba(0.85f, 0.45f, 0.12f, 1));
  l.save->GetComponent<UIButton>()->onClick = [panel = Ref<UIDrawer>(l.drawer)] {
    if (UIDrawer* p = panel.Get()) p->SaveDrawn();
  };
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
  Card(endCard, Rgba(1, 1, 1, 0.97f), Rgba(0.88f, 0.92f, 1, 0.97f), 60);
  UIText& endTitle = Label(s, "Title", &endCard, {0, 300}, {700, 120}, "ROUND OVER", 96);
  endTitle.color = Rgba(0.20f, 0.30f, 0.80f, 1);
  endTitle.outline = false;
  const Rgba ink(0.12f, 0.14f, 0.30f, 1);
  l.finalKills = &Label(s, "FinalKills", &endCard, {-170, 70}, {320, 260}, "KILL\n0", 84);
  l.finalKills->color = ink;
  l.finalKills->outline = false;
  l.finalRank = &Label(s, "FinalRank", &endCard, {170, 70}, {320, 260}, "RANK\n0", 84);
  l.finalRank->color = ink;
  l.finalRank->outline = false;
  l.restart = &ChildButton(s, "RestartButton", endCard, {0, -260}, {460, 150}, "RESTART",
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
  ui.drawPanel = l.drawer;
  ui.saveButon = l.save;
  ui.playButton = l.play;
  ui.GameOverPanel = l.endPanel;
  ui.player = l.player;
  Ref<UiManager> match(&ui);
  l.play->GetComponent<UIButton>()->onClick = [match] {
    if (match) match->StartGame();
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
}

void Build(Scene& s) {
  Level l;
  BuildServices(s);
  BuildWorld(s, l);
  BuildFighters(s, l);
  BuildCameraRig(s, l);
  BuildHud(s, l);
  BuildSketchPanel(s, l);
  BuildButtons(s, l);
  BuildEndPanel(s, l);
  BuildMatch(l);
}

SceneRegistration reg(0, "arena", Build);

}  // namespace
