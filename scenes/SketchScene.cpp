// A drawing panel across the lower part of the screen; every stroke drawn
// on it, with the mouse or a finger, becomes an arm mesh reaching out from
// a shoulder in the upper part, rebuilt at each stroke. Before the first
// stroke the arm takes a sketch from the game's library, when there is one.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "armbuild/MeshCreator.h"
#include "core/engine/Engine.h"
#include "core/render/Camera.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "scenes/SceneKit.h"
#include "sketching/SketchLibrary.h"
#include "sketching/UIDrawer.h"

namespace {

using namespace SceneKit;

// Hands every finished sketch to the arm builder for the arm node.
class SketchArm final : public Component {
  INKFIST_COMPONENT(SketchArm)
 public:
  Ref<SceneNode> arm;
  Ref<SketchLibrary> library;
  Rgba color{1, 1, 1, 1};

  // Runs after the panel's and the builder's start hooks (made after them),
  // so the library is loaded.
  void OnStart() override {
    Ref<SketchArm> self(this);
    sketches_ = UIDrawer::onDrawFinish.In(GetScene()).Subscribe([self](std::vector<Vec2> sketch) {
      if (self) self->Build(std::move(sketch));
    });
    if (SketchLibrary* lib = library.Get())
      if (auto first = lib->RandomSketch()) Build(std::move(*first));
  }

 private:
  Subscription sketches_;

  void Build(std::vector<Vec2> sketch) {
    MeshCreator* builder = MeshCreator::meshCreator.In(GetScene()).Get();
    if (!builder || !arm) return;
    builder->GetSplineArm(std::make_shared<std::vector<Vec2>>(std::move(sketch)), {arm}, color, false);
  }
};

constexpr float kPanelWidthShare = 0.9f;   // of the screen's width
constexpr float kPanelHeightShare = 0.4f;  // of the screen's height
constexpr float kCameraDistance = 11;
constexpr float kFieldOfView = 60;

void Build(Scene& s) {
  const Engine* e = s.GetEngine();
  const Vec2 screen = e ? e->input.ScreenSize() : Vec2(1280, 720);

  Camera& cam = MakeMainCamera(s, {0, 0, -kCameraDistance});
  cam.fieldOfView = kFieldOfView;
  cam.vignette = 0.2f;

  MakeSun(s, Vec3(0.4f, -0.8f, 0.7f));

  // Consecutive sketch points are one sketch unit apart, as in the game's
  // library; an arm is 3 units thick.
  MakeArmWorkshop(s, 3);
  const float step = std::max(6.0f, screen.y * 0.0104f);
  const float scaleFactor = 1 / step;

  // The shoulder sits in the middle of the upper half of the screen, at its
  // left; the node the built arm is placed under is scaled so that an arm
  // spans about as much of the screen as its stroke spans of the panel.
  const float halfHeight = kCameraDistance * std::tan(kFieldOfView * 0.5f * math::kDeg2Rad);
  const float halfWidth = halfHeight * screen.x / std::max(1.0f, screen.y);
  const float panelWidth = screen.x * kPanelWidthShare;
  const float reach = 2 * halfWidth * 0.8f;
  const float sketchToWorld = reach / std::max(1.0f, panelWidth * scaleFactor);
  SceneNode& shoulder = MakeSolid(s, "Shoulder", nullptr, Primitives::Sphere(), Rgba(0.30f, 0.45f, 0.85f, 1),
                                  {-halfWidth * 0.75f, halfHeight * 0.45f, 0}, Vec3(std::min(0.9f, halfWidth * 0.2f)));
  SceneNode& arm = s.CreateNode("Arm");
  arm.SetPosition(shoulder.Position());
  arm.SetLocalScale(Vec3(sketchToWorld));

  // The drawing panel: a translucent card whose only children are the
  // stroke's line images.
  const Vec2 panelSize(panelWidth, screen.y * kPanelHeightShare);
  const Vec2 panelPos(screen.x / 2, screen.y * 0.05f + panelSize.y / 2);
  CardLook card;
  card.color = Rgba(1, 1, 1, 0.55f);
  card.cornerRadius = 28;
  card.borderWidth = 4;
  card.borderColor = Rgba(1, 1, 1, 0.9f);
  SketchLibrary& library = MakeSketchLibrary(s);
  UIDrawer& drawer = MakeSketchPanel(s, library, nullptr, panelPos, panelSize, card);
  drawer.drawDistanceTreshold = step;
  drawer.width = std::max(4.0f, screen.y * 0.012f);
  drawer.scaleFactor = scaleFactor;
  drawer.lineColor = Rgba(0.12f, 0.14f, 0.30f, 1);
  drawer.particleLimit = 400;

  MakeLabel(s, "Hint", nullptr, {screen.x / 2, panelPos.y + panelSize.y / 2 + screen.y * 0.04f},
            {panelSize.x, screen.y * 0.06f}, "DRAW AN ARM", screen.y * 0.05f);

  SketchArm& view = s.CreateNode("SketchArm").AddComponent<SketchArm>();
  view.arm = &arm;
  view.library = &library;
  view.color = Rgba(0.98f, 0.62f, 0.22f, 1);
}

SceneRegistration reg(1, "sketch", Build);

}  // namespace
