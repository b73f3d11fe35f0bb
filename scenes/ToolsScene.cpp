// The stand-alone tools, one at a time, switched by the buttons along the
// top: a path panel that records left-to-right paths and makes up random
// ones; lines drawn into the world with a finger that fall or stay; a
// fighter with a brick-built arm that another fighter walks into; and a
// mesh cut in two by a plane the person places.
//
// Everything is laid out in screen pixels for the screen size at load.
// The mouse stands in for a finger while the scene runs.

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arena/Brick.h"
#include "armbuild/MeshCreator.h"
#include "core/engine/Engine.h"
#include "core/input/Input.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "core/platform/Random.h"
#include "core/render/Camera.h"
#include "core/render/LineRenderer.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/Character.h"
#include "fighters/FighterBuilder.h"
#include "meshslice/MeshManipulator.h"
#include "presentation/CameraController.h"
#include "scenes/SceneKit.h"
#include "sketching/DrawingPhysics.h"
#include "sketching/PathDrawer.h"

namespace {

using namespace SceneKit;

const Rgba kInk{0.12f, 0.14f, 0.30f, 1};
const Rgba kTab{0.30f, 0.45f, 0.85f, 1};
const Rgba kTabOn{0.98f, 0.62f, 0.22f, 1};
const Rgba kAction{0.30f, 0.72f, 0.42f, 1};

constexpr float kCameraDistance = 20;

// A text filling its parent's rectangle.
UIText& Label(Scene& s, SceneNode& parent, const std::string& text, Vec2 size, float fontSize) {
  return MakeLabel(s, "Label", &parent, {0, 0}, size, text, fontSize);
}

// A rounded tab or action button named after its text. The tool groups
// stand at the origin, so positions are screen pixels.
ButtonParts ToolButton(Scene& s, SceneNode* parent, const std::string& text, Vec2 pos, Vec2 size, Rgba color,
                       std::function<void()> onClick) {
  ButtonParts b = MakeButton(s, text, parent, pos, size, text, size.y * 0.45f);
  b.image->shape = UIImage::Shape::RoundedRect;
  b.image->cornerRadius = size.y * 0.3f;
  b.image->color = color;
  b.image->borderWidth = 3;
  b.image->borderColor = Rgba(1, 1, 1, 0.9f);
  b.button->onClick = std::move(onClick);
  return b;
}

// The mouse drives a finger while this lives.
class TouchWithMouse final : public Component {
  INKFIST_COMPONENT(TouchWithMouse)
 public:
  void OnStart() override {
    GetEngine().input.mouseDrivesTouch = true;
  }
  void OnDestroy() override {
    GetEngine().input.mouseDrivesTouch = false;
  }
};

// Shows one tool group at a time and lights its tab.
// Fighters stand as roots of their own (the bricks tell fighters apart by
// their hierarchy roots), so a tool may own several root nodes.
class ToolSwitch final : public Component {
  INKFIST_COMPONENT(ToolSwitch)
 public:
  std::vector<std::vector<Ref<SceneNode>>> groups;
  std::vector<Ref<UIImage>> tabs;
  Ref<UIText> hint;
  std::vector<std::string> hints;
  // Its lines are cleared when another tool is shown.
  Ref<DrawingPhysics> lines;

  void Show(size_t index) {
    if (DrawingPhysics* l = lines.Get(); l && l->IsActiveAndEnabled()) l->ClearLines();
    for (size_t i = 0; i < groups.size(); ++i) {
      for (auto& ref : groups[i])
        if (SceneNode* g = ref.Get()) g->SetActive(i == index);
      if (i < tabs.size())
        if (UIImage* t = tabs[i].Get()) t->color = i == index ? kTabOn : kTab;
    }
    if (UIText* h = hint.Get(); h && index < hints.size()) h->text = hints[index];
  }
};

// Keeps the line tool from drawing under the button bars: a touch that
// begins there starts no line. Runs before the line tool (made before it).
class LineGate final : public Component {
  INKFIST_COMPONENT(LineGate)
 public:
  Ref<DrawingPhysics> tool;
  float low = 0, high = 0;  // screen rows where drawing may begin

  void OnFrame() override {
    const Input* in = &GetEngine().input;
    DrawingPhysics* t = tool.Get();
    if (!t) return;
    if (in->TouchCount() == 0) {
      t->SetEnabled(true);
      return;
    }
    const Touch& first = in->GetTouch(0);
    if (first.phase == TouchPhase::Began && !t->isDrawing)
      t->SetEnabled(first.position.y > low && first.position.y < high);
  }
};

// Shows the path panel's generated path (which draws no images itself),
// fitted into the panel, until the person draws a new one; and the point
// count of the path.
class PathPreview final : public Component {
  INKFIST_COMPONENT(PathPreview)
 public:
  Ref<PathDrawer> drawer;
  Ref<UIText> count;
  Vec2 panelSize{0};

  // A made-up path shows until the first drag.
  void OnStart() override { Generate(); }

  void Generate() {
    PathDrawer* d = drawer.Get();
    if (!d) return;
    Clear();
    std::vector<Vec3> path = d->MakeRandomPath();
    if (path.size() < 2) return;
    const float sx = panelSize.x * 0.85f / std::max(1.0f, path.back().x);
    const Vec3 c = d->Node().Position();
    const Vec2 origin(c.x - panelSize.x * 0.425f, c.y + panelSize.y * 0.1f);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      Vec2 a = origin + Vec2(path[i].x * sx, path[i].y);
      Vec2 b = origin + Vec2(path[i + 1].x * sx, path[i + 1].y);
      Vec2 dir = b - a;
      SceneNode& bar = MakeUiNode(GetScene(), "Bar", &Node(), (a + b) * 0.5f, Vec2(glm::length(dir) + 8, 8));
      bar.SetLocalRotation(math::AngleAxis(std::atan2(dir.y, dir.x) * math::kRad2Deg, Vec3(0, 0, 1)));
      UIImage& img = bar.AddComponent<UIImage>();
      img.color = Rgba(0.85f, 0.30f, 0.35f, 1);
      img.raycastTarget = false;
    }
    for (const Vec3& p : path) {
      SceneNode& dot = MakeUiNode(GetScene(), "Dot", &Node(), origin + Vec2(p.x * sx, p.y), Vec2(16, 16));
      UIImage& img = dot.AddComponent<UIImage>();
      img.shape = UIImage::Shape::Circle;
      img.color = kInk;
      img.raycastTarget = false;
    }
    shown = true;
  }

  void OnFrame() override {
    PathDrawer* d = drawer.Get();
    if (!d) return;
    if (shown && d->Node().ChildCount() > 0) Clear();  // a drawn path replaces it
    if (UIText* t = count.Get()) t->text = "POINTS: " + std::to_string(d->positions.size());
  }

 private:
  void Clear() {
    for (SceneNode* c : Node().Children()) GetScene().Destroy(c);
    shown = false;
  }
  bool shown = false;
};

// The brick-arm bench: lays arms on the armed fighter and sends the other
// fighter into them.
class BrickBench final : public Component {
  INKFIST_COMPONENT(BrickBench)
 public:
  Ref<MeshCreator> creator;
  Ref<SceneNode> arm;
  Ref<SceneNode> brick;
  Ref<SceneNode> walker;
  Vec3 walkerHome{0};
  Rgba color{1, 1, 1, 1};

  void OnStart() override { NewArm(); }

  void NewArm() {
    MeshCreator* m = creator.Get();
    if (!m || !arm) return;
    Random& rng = GetEngine().platform.random;
    const int n = rng.Range(7, 13);
    const float bend = rng.Range(-1.2f, 1.2f), wave = rng.Range(0.4f, 0.9f);
    std::vector<Vec2> sketch;
    for (int i = 0; i < n; ++i) {
      const float x = float(i);
      sketch.push_back({x, bend * x * x / float(n) * 0.5f + std::sin(x * wave) * 0.8f});
    }
    m->MakeArms(&sketch, {arm}, color, brick.Get());
  }

  // The walker goes back to its place and walks at the arm until an arm
  // shoves it (or two seconds pass).
  void Hit() {
    SceneNode* w = walker.Get();
    if (!w) return;
    w->SetPosition(walkerHome);
    w->SetRotation(math::FromEuler({0, -90, 0}));
    if (auto* ch = w->GetComponent<Character>()) ch->lastHitter = nullptr;
    if (auto* rb = w->GetComponent<RigidBody>()) {
      rb->SetVelocity(Vec3(0));
      rb->SetAngularVelocity(Vec3(0));
    }
    walk.Stop();
    walk = StartRoutine(Walk());
  }

  void Break() {
    SceneNode* a = arm.Get();
    if (!a || a->ChildCount() == 0) return;
    if (auto* b = a->Child(a->ChildCount() / 2)->GetComponent<Brick>()) b->DestroyBranch();
  }

 private:
  Routine Walk() {
    for (float t = 0; t < 2; t += GetEngine().clock.fixedDeltaTime) {
      co_await Wait::PhysicsStep();
      SceneNode* w = walker.Get();
      auto* rb = w ? w->GetComponent<RigidBody>() : nullptr;
      auto* ch = w ? w->GetComponent<Character>() : nullptr;
      if (!rb || !ch || ch->lastHitter) co_return;
      Vec3 v = rb->Velocity();
      rb->SetVelocity(Vec3(-3.5f, v.y, 0));
    }
  }
  RoutineHandle walk;
};

// The cutting bench: the plane follows the finger over the middle of the
// screen; a cut shows the two capped pieces pulled apart.
class CutBench final : public Component {
  INKFIST_COMPONENT(CutBench)
 public:
  Ref<SceneNode> subject;
  Ref<SceneNode> plane;
  Ref<UIText> status;
  float low = 0, high = 0;  // screen rows where the plane may be placed
  float apart = 0.9f;

  void OnFrame() override {
    const Input* in = &GetEngine().input;
    Camera* cam = Camera::Main(GetScene());
    SceneNode* p = plane.Get();
    if (!cam || !p || in->TouchCount() == 0) return;
    const Touch& t = in->GetTouch(0);
    if (t.position.y <= low || t.position.y >= high) return;
    Vec3 w = cam->ScreenToWorldPoint(Vec3(t.position, kCameraDistance));
    p->SetPosition(Vec3(w.x, w.y, 0));
  }

  void Turn() {
    if (SceneNode* p = plane.Get()) p->RotateWorld(Vec3(0, 0, 1), 20);
  }

  void Cut() {
    SceneNode* s = subject.Get();
    SceneNode* p = plane.Get();
    if (!s || !p) return;
    Reset();
    auto* filter = s->GetComponent<MeshFilter>();
    try {
      MeshManipulator::DigestMesh(filter ? filter->mesh : MeshPtr(), s);
      auto pieces = MeshManipulator::SplitWithPlane(p);
      if (!pieces) {
        Say("THE PLANE MISSES IT");
        return;
      }
      const Vec3 up = p->Up();
      const Rgba colors[2] = {{0.98f, 0.62f, 0.22f, 1}, {0.25f, 0.70f, 0.75f, 1}};
      for (int i = 0; i < 2; ++i) {
        SceneNode& piece = GetScene().CreateNode(i == 0 ? "Upper piece" : "Lower piece", &Node());
        piece.SetPosition(s->Position() + up * (i == 0 ? apart : -apart));
        piece.SetRotation(s->Rotation());
        piece.SetLocalScale(s->LocalScale());
        piece.AddComponent<MeshFilter>().mesh = (*pieces)[size_t(i)];
        piece.AddComponent<MeshRenderer>().MaterialInstance().color = colors[i];
        pieces_.emplace_back(&piece);
      }
      s->SetActive(false);
      Say("CUT IN TWO");
    } catch (const std::exception& e) {
      Log::Warning(std::string("The cut failed: ") + e.what());
      Say("THE CUT FAILED");
    }
  }

  void Reset() {
    for (auto& r : pieces_)
      if (SceneNode* n = r.Get()) GetScene().Destroy(n);
    pieces_.clear();
    if (SceneNode* s = subject.Get()) s->SetActive(true);
    Say("");
  }

 private:
  void Say(const std::string& text) {
    if (UIText* t = status.Get()) t->text = text;
  }
  std::vector<Ref<SceneNode>> pieces_;
};

// --- The tools, stage by stage ----------------------------------------------------
//
// Build runs the stages in order; each adds its nodes after the ones before
// (the order of roots and of start hooks follows it). The tools share the
// screen's rows and a list of each tool's nodes, which the tabs switch.

struct ToolsKit {
  ToolsKit(Scene& scene, float w, float h, float u) : s(scene), W(w), H(h), unit(u) {}

  Scene& s;
  const float W, H, unit;  // sizes scale with the narrower side

  // Rows of the screen: tabs on top, a hint below them, actions at the
  // bottom; the tools work in between.
  const float tabH = unit * 0.1f, actionH = unit * 0.11f;
  const float tabY = H - tabH * 0.8f;
  const float hintY = tabY - tabH * 1.05f;
  const float actionY = actionH * 0.9f;
  const float workLow = actionY + actionH * 0.7f, workHigh = hintY - tabH * 0.45f;

  // The half sizes of the view at the drawing plane.
  const float halfH = kCameraDistance * std::tan(30 * math::kDeg2Rad);
  const float halfW = halfH * W / std::max(1.0f, H);

  // Each tool's nodes, its group node first, in tab order.
  std::vector<std::vector<Ref<SceneNode>>> groups;

  SceneNode& Group(const char* name) {
    SceneNode& g = s.CreateNode(name);
    groups.push_back({&g});
    return g;
  }
  // Two to three action buttons spread over the bottom row.
  std::vector<ButtonParts> Actions(SceneNode& g, std::vector<std::pair<std::string, std::function<void()>>> list) {
    std::vector<ButtonParts> made;
    const float w = std::min(W * 0.9f / float(list.size()), unit * 0.42f);
    for (size_t i = 0; i < list.size(); ++i) {
      const float x = W * 0.5f + (float(i) - float(list.size() - 1) * 0.5f) * (w + unit * 0.03f);
      made.push_back(ToolButton(s, &g, list[i].first, {x, actionY}, {w, actionH}, kAction, list[i].second));
    }
    return made;
  }
};

// The path panel, its preview and the random path button.
void BuildPathTool(ToolsKit& k) {
  Scene& s = k.s;
  const float W = k.W, unit = k.unit, workLow = k.workLow, workHigh = k.workHigh;
  SceneNode& pathGroup = k.Group("PathTool");
  SceneNode& pathLine = s.CreateTemplate("PathLine");
  pathLine.AddComponent<UIRect>();
  pathLine.AddComponent<UIImage>().color = kInk;
  pathLine.GetComponent<UIImage>()->raycastTarget = false;
  const Vec2 panelSize(W * 0.9f, (workHigh - workLow) * 0.62f);
  const Vec2 panelPos(W * 0.5f, workLow + (workHigh - workLow) * 0.55f);
  // The card behind the panel (the panel's own children are its lines).
  SceneNode& card = MakeUiNode(s, "PathCard", &pathGroup, panelPos, panelSize);
  CardLook cardLook;
  cardLook.color = Rgba(1, 1, 1, 0.6f);
  cardLook.cornerRadius = 24;
  cardLook.borderWidth = 4;
  cardLook.borderColor = Rgba(1, 1, 1, 0.95f);
  AddCard(card, cardLook);
  SceneNode& panel = MakeUiNode(s, "PathPanel", &pathGroup, panelPos, panelSize);
  PathDrawer& drawer = panel.AddComponent<PathDrawer>();
  drawer.minLenghtsqr = 12 * 12;
  drawer.xTreshold = 4;
  drawer.width = std::max(5.0f, unit * 0.012f);
  drawer.lineImage = pathLine.GetComponent<UIImage>();
  drawer.AIHeightFactor = panelSize.y * 0.7f;
  SceneNode& preview = s.CreateNode("PathPreview", &pathGroup);
  PathPreview& show = preview.AddComponent<PathPreview>();
  show.drawer = &drawer;
  show.panelSize = panelSize;
  SceneNode& countNode = MakeUiNode(s, "PathCount", &pathGroup, {W * 0.5f, workLow + (workHigh - workLow) * 0.12f},
                                {W * 0.8f, unit * 0.07f});
  UIText& countText = Label(s, countNode, "", {W * 0.8f, unit * 0.07f}, unit * 0.055f);
  countText.color = Rgba(1, 1, 1, 1);
  show.count = &countText;
  Ref<PathPreview> showRef(&show);
  k.Actions(pathGroup, {{"RANDOM", [showRef] {
                         if (showRef) showRef->Generate();
                       }}});
}

// World lines drawn with a finger, falling on a floor and pegs.
DrawingPhysics& BuildLinesTool(ToolsKit& k) {
  Scene& s = k.s;
  const float halfW = k.halfW, halfH = k.halfH, workLow = k.workLow, workHigh = k.workHigh;
  SceneNode& linesGroup = k.Group("LinesTool");
  MakeSolid(s, "Floor", &linesGroup, Primitives::Cube(), Rgba(0.52f, 0.78f, 0.44f, 1), {0, -halfH * 0.55f, 0},
        {halfW * 1.7f, 0.8f, 3})
      .AddComponent<BoxCollider>();
  for (int i = 0; i < 3; ++i) {
    const float x = (float(i) - 1) * halfW * 0.55f;
    MakeSolid(s, "Peg", &linesGroup, Primitives::Cylinder(16), Rgba(0.55f, 0.45f, 0.38f, 1),
          {x, -halfH * 0.1f + float(i % 2) * halfH * 0.25f, 0}, {1.3f, 0.5f, 1.3f})
        .AddComponent<BoxCollider>()
        .SetSize({1, 2, 1});
  }
  SceneNode& strip = s.CreateTemplate("LineStrip");
  LineRenderer& lr = strip.AddComponent<LineRenderer>();
  lr.points = {Vec3(0)};
  SceneNode& segment = s.CreateTemplate("LineBox");
  segment.AddComponent<BoxCollider>();
  SceneNode& drawNode = s.CreateNode("WorldLines", &linesGroup);
  LineGate& gate = drawNode.AddComponent<LineGate>();
  DrawingPhysics& lines = drawNode.AddComponent<DrawingPhysics>();
  lines.linePrefab = &strip;
  lines.colliderPrefab = &segment;
  lines.lineMaterial = MakeMaterial(Rgba(0.20f, 0.22f, 0.45f, 1), "ink");
  lines.width = 1.2f;
  lines.destroyTime = 12;
  gate.tool = &lines;
  gate.low = workLow;
  gate.high = workHigh;
  Ref<DrawingPhysics> linesRef(&lines);
  auto lineButtons = k.Actions(linesGroup, {{"STABLE: OFF", {}}, {"CLEAR", [linesRef] {
                                             if (linesRef) linesRef->ClearLines();
                                           }}});
  Ref<UIText> stableText(lineButtons[0].label);
  lineButtons[0].button->onClick = [linesRef, stableText] {
    if (!linesRef) return;
    linesRef->SetStable();
    if (stableText) stableText->text = linesRef->drawStable ? "STABLE: ON" : "STABLE: OFF";
  };
  return lines;
}

// The brick-built arm on one fighter, and a fighter to send into it.
void BuildBricksTool(ToolsKit& k) {
  Scene& s = k.s;
  const float halfW = k.halfW, halfH = k.halfH;
  SceneNode& bricksGroup = k.Group("BricksTool");
  // The bench stands nearer the camera than the drawing plane, so the
  // fighters read at a phone's size.
  const float benchZ = -kCameraDistance * 0.5f;
  const float benchHalfW = halfW * 0.5f, ground = -halfH * 0.2f;
  MakeSolid(s, "Floor", &bricksGroup, Primitives::Cube(), Rgba(0.52f, 0.78f, 0.44f, 1), {0, ground - 0.5f, benchZ},
        {benchHalfW * 2.4f, 1, 3})
      .AddComponent<BoxCollider>();
  FighterDef armed;
  armed.kind = FighterDef::Kind::Player;
  armed.name = "Bricks";
  armed.color = Rgba(0.22f, 0.45f, 0.95f, 1);
  armed.moveSpeed = 3;
  armed.pushForce = 220;
  armed.dressed = true;
  armed.asTemplate = true;
  FighterDef other = armed;
  other.kind = FighterDef::Kind::Computer;
  other.name = "Walker";
  SceneNode& armedTpl = FighterBuilder::Build(s, armed);
  SceneNode& otherTpl = FighterBuilder::Build(s, other);
  const float feet = ground - FighterBuilder::kFootLift;
  SceneNode& hero =
      s.Instantiate(armedTpl, {-benchHalfW * 0.75f, feet, benchZ}, math::FromEuler({0, 90, 0}));
  const Vec3 walkerHome(benchHalfW * 0.8f, feet, benchZ);
  SceneNode& walker = s.Instantiate(otherTpl, walkerHome, math::FromEuler({0, -90, 0}));
  k.groups.back().emplace_back(&hero);
  k.groups.back().emplace_back(&walker);

  SceneNode& brick = s.CreateTemplate("Brick");
  BoxCollider& brickBox = brick.AddComponent<BoxCollider>();
  brickBox.SetTrigger(true);
  brick.AddComponent<RigidBody>().SetConstraints(FreezeAll);
  brick.AddComponent<Brick>();
  SceneNode& brickLook = s.CreateNode("Look", &brick);
  brickLook.AddComponent<MeshFilter>().mesh = Primitives::Cube();
  brickLook.AddComponent<MeshRenderer>();

  MeshCreator& creator = s.CreateNode("MeshCreator", &bricksGroup).AddComponent<MeshCreator>();
  creator.Xscale = 1;
  creator.Yscale = 1;
  creator.size = 0.26f;
  creator.brickFactor = 1.08f;
  creator.triggerColliders = true;
  // The brick arm reaches along +x from the chest, in the screen's plane,
  // level with the walker's body box. It hangs on the fighter's root, so its
  // bricks know their fighter.
  SceneNode& brickArm = s.CreateNode("BrickArm", &hero);
  brickArm.SetPosition(hero.Position() + Vec3(0.45f, FighterBuilder::kFootLift + 1.1f, 0));
  brickArm.SetRotation(math::Identity());
  const Vec3 inherited = hero.LossyScale();
  brickArm.SetLocalScale(Vec3(1) / glm::max(inherited, Vec3(1e-3f)));
  SceneNode& bench = s.CreateNode("BrickBench", &bricksGroup);
  BrickBench& bricks = bench.AddComponent<BrickBench>();
  bricks.creator = &creator;
  bricks.arm = &brickArm;
  bricks.brick = &brick;
  bricks.walker = &walker;
  bricks.walkerHome = walkerHome;
  bricks.color = Rgba(0.98f, 0.62f, 0.22f, 1);
  Ref<BrickBench> bricksRef(&bricks);
  k.Actions(bricksGroup, {{"NEW ARM", [bricksRef] { if (bricksRef) bricksRef->NewArm(); }},
                        {"HIT", [bricksRef] { if (bricksRef) bricksRef->Hit(); }},
                        {"BREAK", [bricksRef] { if (bricksRef) bricksRef->Break(); }}});
}

// Mesh cutting: a subject, a plane that cuts it and the bench's buttons.
void BuildCutTool(ToolsKit& k) {
  Scene& s = k.s;
  const float W = k.W, unit = k.unit, halfW = k.halfW, workLow = k.workLow, workHigh = k.workHigh;
  SceneNode& cutGroup = k.Group("CutTool");
  SceneNode& subject = MakeSolid(s, "Subject", &cutGroup, Primitives::Capsule(28, 10), Rgba(0.92f, 0.27f, 0.32f, 1),
                             {0, 1, 0}, Vec3(std::min(4.0f, halfW * 0.8f)));
  subject.SetEulerAngles({0, 0, 25});
  SceneNode& plane = s.CreateNode("CutPlane", &cutGroup);
  plane.SetPosition({0, 1.5f, 0});
  plane.SetEulerAngles({0, 0, -15});
  // Drawn in front of the subject so it shows where it cuts.
  MakeSolid(s, "Blade", &plane, Primitives::Cube(), Rgba(0.15f, 0.15f, 0.2f, 1), Vec3(0, 0, -2.6f),
        {halfW * 1.6f, 0.08f, 0.1f});
  SceneNode& cutNode = s.CreateNode("CutBench", &cutGroup);
  CutBench& cut = cutNode.AddComponent<CutBench>();
  cut.subject = &subject;
  cut.plane = &plane;
  cut.low = workLow;
  cut.high = workHigh;
  SceneNode& statusNode =
      MakeUiNode(s, "CutStatus", &cutGroup, {W * 0.5f, workLow + unit * 0.05f}, {W * 0.8f, unit * 0.07f});
  cut.status = &Label(s, statusNode, "", {W * 0.8f, unit * 0.07f}, unit * 0.055f);
  Ref<CutBench> cutRef(&cut);
  k.Actions(cutGroup, {{"TURN", [cutRef] { if (cutRef) cutRef->Turn(); }},
                     {"CUT", [cutRef] { if (cutRef) cutRef->Cut(); }},
                     {"RESET", [cutRef] { if (cutRef) cutRef->Reset(); }}});
}

// The tabs along the top and the hint under them; the first tool shows.
void BuildTabs(ToolsKit& k, DrawingPhysics& lines) {
  Scene& s = k.s;
  const float W = k.W, unit = k.unit, tabH = k.tabH, tabY = k.tabY, hintY = k.hintY;
  SceneNode& bar = MakeUiNode(s, "TopBar", nullptr, {W * 0.5f, tabY}, {W, tabH * 1.6f});
  UIImage& barImage = bar.AddComponent<UIImage>();
  barImage.color = Rgba(0.10f, 0.12f, 0.25f, 0.55f);
  barImage.raycastTarget = false;
  SceneNode& hintNode = MakeUiNode(s, "Hint", nullptr, {W * 0.5f, hintY}, {W * 0.95f, tabH});
  UIText& hint = Label(s, hintNode, "", {W * 0.95f, tabH}, unit * 0.05f);

  ToolSwitch& tools = s.CreateNode("ToolSwitch").AddComponent<ToolSwitch>();
  tools.hint = &hint;
  tools.lines = &lines;
  tools.hints = {"DRAG LEFT TO RIGHT", "DRAW LINES WITH A FINGER", "SEND A FIGHTER INTO THE ARM",
                 "DRAG TO PLACE THE PLANE"};
  const char* names[] = {"PATH", "LINES", "BRICKS", "CUT"};
  const float tabW = std::min(W * 0.9f / 4, unit * 0.3f);
  Ref<ToolSwitch> toolsRef(&tools);
  for (size_t i = 0; i < 4; ++i) {
    const float x = W * 0.5f + (float(i) - 1.5f) * (tabW + unit * 0.02f);
    ButtonParts b = ToolButton(s, nullptr, names[i], {x, tabY}, {tabW, tabH}, kTab, [toolsRef, i] {
      if (toolsRef) toolsRef->Show(i);
    });
    tools.groups.push_back(k.groups[i]);
    tools.tabs.emplace_back(b.image);
  }
  tools.Show(0);
}

void Build(Scene& s) {
  const Engine* e = s.GetEngine();
  const Vec2 screen = e ? e->input.ScreenSize() : Vec2(720, 1280);
  const float W = screen.x, H = screen.y;
  const float unit = std::min(W, H * 0.6f);  // sizes scale with the narrower side

  s.CreateNode("TouchWithMouse").AddComponent<TouchWithMouse>();

  Camera& cam = MakeMainCamera(s, {0, 1, -kCameraDistance});
  cam.fieldOfView = 60;
  cam.vignette = 0.15f;
  // A rig that stays where it is (no target): the fighters' name tags turn
  // toward the scene's rig.
  cam.Node().AddComponent<CameraController>().AutoTakePosition = false;
  MakeSun(s, Vec3(0.4f, -0.8f, 0.6f));

  ToolsKit k(s, W, H, unit);
  BuildPathTool(k);
  DrawingPhysics& lines = BuildLinesTool(k);
  BuildBricksTool(k);
  BuildCutTool(k);
  BuildTabs(k, lines);
}

SceneRegistration reg(3, "tools", Build);

}  // namespace
