// A drawing panel across the lower part of the screen; every stroke drawn
// on it, with the mouse or a finger, becomes an arm mesh reaching out from
// a shoulder in the upper part, rebuilt at each stroke. Before the first
// stroke the arm takes a sketch from the game's library, when there is one.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "armbuild/MeshCreator.h"
#include "core/input/Input.h"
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
#include "sketching/UIDrawer.h"

namespace {

// Hands every finished sketch to the arm builder for the arm node.
class SketchArm final : public Component {
  INKFIST_COMPONENT(SketchArm)
 public:
  Ref<SceneNode> arm;
  Rgba color{1, 1, 1, 1};

  // Runs after the panel's and the builder's start hooks (made after them).
  void OnStart() override {
    Ref<SketchArm> self(this);
    UIDrawer::onDrawFinish += [self](std::vector<Vec2> sketch) {
      if (self) self->Build(std::move(sketch));
    };
    if (UIDrawer* panel = UIDrawer::uiDrawer.Get())
      if (auto first = panel->RandomSketchData()) Build(std::move(*first));
  }

 private:
  void Build(std::vector<Vec2> sketch) {
    MeshCreator* builder = MeshCreator::meshCreator;
    if (!builder || !arm) return;
    builder->GetSplineArm(std::make_shared<std::vector<Vec2>>(std::move(sketch)), {arm}, color, false);
  }
};

constexpr float kPanelWidthShare = 0.9f;   // of the screen's width
constexpr float kPanelHeightShare = 0.4f;  // of the screen's height
constexpr float kCameraDistance = 11;
constexpr float kFieldOfView = 60;

void Build(Scene& s) {
  const Input* in = Input::Current();
  const Vec2 screen = in ? in->ScreenSize() : Vec2(1280, 720);

  SceneNode& camNode = s.CreateNode("Main Camera");
  camNode.SetTag("MainCamera");
  camNode.SetPosition({0, 0, -kCameraDistance});
  Camera& cam = camNode.AddComponent<Camera>();
  cam.fieldOfView = kFieldOfView;
  cam.vignette = 0.2f;

  SceneNode& sun = s.CreateNode("Sun");
  sun.SetRotation(math::LookRotation(Vec3(0.4f, -0.8f, 0.7f)));
  sun.AddComponent<Light>();

  // The arm builder works far below, out of sight.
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
  // Consecutive sketch points are one sketch unit apart, as in the game's
  // library; an arm is 3 units thick.
  const float step = std::max(6.0f, screen.y * 0.0104f);
  const float scaleFactor = 1 / step;
  creator.size = 3;

  // The shoulder sits in the middle of the upper half of the screen, at its
  // left; the node the built arm is placed under is scaled so that an arm
  // spans about as much of the screen as its stroke spans of the panel.
  const float halfHeight = kCameraDistance * std::tan(kFieldOfView * 0.5f * math::kDeg2Rad);
  const float halfWidth = halfHeight * screen.x / std::max(1.0f, screen.y);
  const float panelWidth = screen.x * kPanelWidthShare;
  const float reach = 2 * halfWidth * 0.8f;
  const float sketchToWorld = reach / std::max(1.0f, panelWidth * scaleFactor);
  SceneNode& shoulder = s.CreateNode("Shoulder");
  shoulder.SetPosition({-halfWidth * 0.75f, halfHeight * 0.45f, 0});
  shoulder.SetLocalScale(Vec3(std::min(0.9f, halfWidth * 0.2f)));
  shoulder.AddComponent<MeshFilter>().mesh = Primitives::Sphere();
  shoulder.AddComponent<MeshRenderer>().MaterialInstance().color = Rgba(0.30f, 0.45f, 0.85f, 1);
  SceneNode& arm = s.CreateNode("Arm");
  arm.SetPosition(shoulder.Position());
  arm.SetLocalScale(Vec3(sketchToWorld));

  // The drawing panel: a translucent card whose only children are the
  // stroke's line images.
  SceneNode& line = s.CreateTemplate("Line");
  line.AddComponent<UIRect>();
  line.AddComponent<UIImage>().raycastTarget = false;

  const Vec2 panelSize(panelWidth, screen.y * kPanelHeightShare);
  SceneNode& panelNode = s.CreateNode("SketchPanel");
  panelNode.SetPosition(Vec3(screen.x / 2, screen.y * 0.05f + panelSize.y / 2, 0));
  panelNode.AddComponent<UIRect>().size = panelSize;
  UIImage& card = panelNode.AddComponent<UIImage>();
  card.shape = UIImage::Shape::RoundedRect;
  card.cornerRadius = 28;
  card.color = Rgba(1, 1, 1, 0.55f);
  card.borderWidth = 4;
  card.borderColor = Rgba(1, 1, 1, 0.9f);
  UIDrawer& drawer = panelNode.AddComponent<UIDrawer>();
  drawer.drawDistanceTreshold = step;
  drawer.width = std::max(4.0f, screen.y * 0.012f);
  drawer.scaleFactor = scaleFactor;
  drawer.linePrefab = &line;
  drawer.lineColor = Rgba(0.12f, 0.14f, 0.30f, 1);
  drawer.particleLimit = 400;
  drawer.ClearAtStart = true;
  drawer.ClearAtEnd = false;

  SceneNode& hint = s.CreateNode("Hint");
  hint.SetPosition(Vec3(screen.x / 2, panelNode.Position().y + panelSize.y / 2 + screen.y * 0.04f, 0));
  hint.AddComponent<UIRect>().size = Vec2(panelSize.x, screen.y * 0.06f);
  UIText& hintText = hint.AddComponent<UIText>();
  hintText.text = "DRAW AN ARM";
  hintText.fontSize = screen.y * 0.05f;
  hintText.outline = true;

  SketchArm& view = s.CreateNode("SketchArm").AddComponent<SketchArm>();
  view.arm = &arm;
  view.color = Rgba(0.98f, 0.62f, 0.22f, 1);
}

SceneRegistration reg(1, "sketch", Build);

}  // namespace
