/*
 * Assembles the common parts of a scene and works out the arena level's screen layout. Each maker
 * creates its nodes in the given Scene, attaches components, sets starting values and hands back a
 * reference or pointers for the caller to tune. The interface makers build on MakeUiNode, which
 * supplies the node and its rectangle. Components are linked by address, so what a maker takes by
 * reference, such as the sketch library or the ground, has to exist first. PlanArenaScreen stands
 * apart: it creates nothing and depends on its arguments alone.
 */
#include "scenes/SceneKit.h"

#include <algorithm>

#include "arena/SplineBrick.h"
#include "armbuild/ArmSegment.h"
#include "armbuild/MeshCreator.h"
#include "audio/MuteButton.h"
#include "audio/SoundCues.h"
#include "core/render/Camera.h"
#include "core/render/Light.h"
#include "core/render/Material.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/scene/Scene.h"
#include "core/spline/Spline.h"
#include "core/spline/SplineExtruder.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "effects/BlobShadows.h"
#include "effects/CameraShake.h"
#include "effects/HitFlash.h"
#include "effects/HitSparks.h"
#include "effects/Rumble.h"
#include "effects/SlowMotion.h"
#include "sketching/SketchLibrary.h"
#include "sketching/UIDrawer.h"

namespace SceneKit {

Camera& MakeMainCamera(Scene& s, Vec3 position) {
  SceneNode& n = s.CreateNode("Main Camera");
  n.SetTag("MainCamera");
  n.SetPosition(position);
  return n.AddComponent<Camera>();
}

Light& MakeSun(Scene& s, Vec3 direction) {
  SceneNode& n = s.CreateNode("Sun");
  n.SetRotation(math::LookRotation(direction));
  return n.AddComponent<Light>();
}

SceneNode& MakeSolid(Scene& s, const std::string& name, SceneNode* parent, MeshPtr mesh, Rgba color,
                     Vec3 localPosition, Vec3 scale) {
  SceneNode& n = s.CreateNode(name, parent);
  n.SetLocalPosition(localPosition);
  n.SetLocalScale(scale);
  n.AddComponent<MeshFilter>().mesh = std::move(mesh);
  n.AddComponent<MeshRenderer>().MaterialInstance().color = color;
  return n;
}

// The extruder and the creator are both given the same Spline, so the curve the creator works on
// is the one the extruder reads. Only the builder node sits under "Workshop" and inherits its
// -1000 height; the "MeshCreator" node is a root of its own. The behaviour lambda captures
// nothing, so it holds no reference to this scene.
MeshCreator& MakeArmWorkshop(Scene& s, float armSize) {
  SceneNode& workshop = s.CreateNode("Workshop");
  workshop.SetPosition({0, -1000, 0});
  SceneNode& builderNode = s.CreateNode("ArmBuilder", &workshop);
  builderNode.AddComponent<MeshFilter>();
  builderNode.AddComponent<MeshRenderer>().material = MakeMaterial(Rgba(1, 1, 1, 1), "arm");
  Spline& curve = builderNode.AddComponent<Spline>();
  SplineExtruder& extruder = builderNode.AddComponent<SplineExtruder>();
  extruder.spline = &curve;
  extruder.source = ArmSegment::Rounded();
  MeshCreator& creator = s.CreateNode("MeshCreator").AddComponent<MeshCreator>();
  creator.spline = &curve;
  creator.splineMesh = &extruder;
  creator.size = armSize;
  creator.armBehaviour = [](SceneNode& arm) { arm.AddComponent<SplineBrick>(); };
  return creator;
}

UICanvas& MakeCanvas(Scene& s, Vec2 referenceSize) {
  UICanvas& canvas = s.CreateNode("Canvas").AddComponent<UICanvas>();
  canvas.referenceSize = referenceSize;
  return canvas;
}

SceneNode& MakeUiNode(Scene& s, const std::string& name, SceneNode* parent, Vec2 position, Vec2 size) {
  SceneNode& n = s.CreateNode(name, parent);
  // Depth within the parent is fixed at 0.
  n.SetLocalPosition(Vec3(position, 0));
  n.AddComponent<UIRect>().size = size;
  return n;
}

// Adds a new UIImage without looking for one the node already has.
UIImage& AddCard(SceneNode& n, const CardLook& look) {
  UIImage& img = n.AddComponent<UIImage>();
  img.shape = UIImage::Shape::RoundedRect;
  img.cornerRadius = look.cornerRadius;
  img.color = look.color;
  img.bottomColor = look.bottomColor;
  img.borderWidth = look.borderWidth;
  img.borderColor = look.borderColor;
  return img;
}

UIImage& MakeCoinIcon(Scene& s, const std::string& name, SceneNode* parent, Vec2 position, float size) {
  UIImage& img = MakeUiNode(s, name, parent, position, Vec2(size)).AddComponent<UIImage>();
  img.shape = UIImage::Shape::Circle;
  img.color = Rgba(1.0f, 0.84f, 0.24f, 1);
  // The rim scales with the icon: a size of 40 gets a border of 4.
  img.borderWidth = size / 10;
  img.borderColor = Rgba(0.86f, 0.55f, 0.10f, 1);
  return img;
}

UIText& MakeLabel(Scene& s, const std::string& name, SceneNode* parent, Vec2 position, Vec2 size,
                  const std::string& text, float fontSize) {
  UIText& t = MakeUiNode(s, name, parent, position, size).AddComponent<UIText>();
  t.text = text;
  t.fontSize = fontSize;
  t.outline = true;
  return t;
}

ButtonParts MakeButton(Scene& s, const std::string& name, SceneNode* parent, Vec2 position, Vec2 size,
                       const std::string& text, float fontSize) {
  SceneNode& n = MakeUiNode(s, name, parent, position, size);
  UIImage& image = n.AddComponent<UIImage>();
  UIButton& button = n.AddComponent<UIButton>();
  // The label sits at the button's own origin with the same size, so the two rectangles coincide.
  UIText& label = MakeLabel(s, "Label", &n, {0, 0}, size, text, fontSize);
  return {&n, &image, &label, &button};
}

SceneNode& MakeEffects(Scene& s, SceneNode& ground) {
  SceneNode& effects = s.CreateNode("Effects");
  s.CreateNode("Shadows", &effects).AddComponent<BlobShadows>().ground = &ground;
  s.CreateNode("Sparks", &effects).AddComponent<HitSparks>();
  effects.AddComponent<HitFlash>();
  effects.AddComponent<CameraShake>();
  effects.AddComponent<SlowMotion>();
  effects.AddComponent<Rumble>();
  return effects;
}

SketchLibrary& MakeSketchLibrary(Scene& s) {
  SketchLibrary& library = s.CreateNode("SketchLibrary").AddComponent<SketchLibrary>();
  library.pointLimit = kArenaStrokePoints;
  // Half of the step of 2, so 1 sketch unit.
  library.minSpacing = kArenaStrokeStep / 2;
  return library;
}

UIDrawer& MakeSketchPanel(Scene& s, SketchLibrary& library, SceneNode* parent, Vec2 position, Vec2 size,
                          const CardLook& card) {
  SceneNode& line = s.CreateTemplate("Line");
  line.AddComponent<UIRect>();
  // Line images cover the panel as a stroke grows; not being raycast targets, they don't take the
  // pointer from it.
  line.AddComponent<UIImage>().raycastTarget = false;
  SceneNode& panel = MakeUiNode(s, "SketchPanel", parent, position, size);
  AddCard(panel, card);
  UIDrawer& drawer = panel.AddComponent<UIDrawer>();
  drawer.linePrefab = &line;
  drawer.ClearAtStart = true;
  drawer.ClearAtEnd = false;
  drawer.library = &library;
  return drawer;
}

SoundCues& MakeSoundCues(Scene& s) { return s.CreateNode("Sound").AddComponent<SoundCues>(); }

MuteButton& MakeMuteButton(Scene& s, SceneNode& n) { return MuteButton::Make(s, n); }

// On a 1080 x 1920 screen without insets the panel is 993.6 x 576 pixels, centred at (540, 345.6),
// and the step is about 39.9. The step's floor of 12 takes over below a height of about 577
// pixels. A square screen takes the landscape branch.
ArenaScreenPlan PlanArenaScreen(Vec2 screen, ScreenInsets safe) {
  ArenaScreenPlan plan;
  const bool upright = screen.y > screen.x;
  // The panel spans the safe width across the lower part of the screen,
  // above the home bar; its spacing follows the screen's height, so a
  // stroke has as many points whatever the window.
  const float safeWidth = screen.x - safe.left - safe.right;
  plan.panelSize = Vec2(safeWidth * 0.92f, screen.y * 0.30f);
  // The centre is measured from the safe edges: with a width of 1100 and a left inset of 100, it
  // lies at x = 600, not 550.
  plan.panelCenter = Vec2(safe.left + safeWidth / 2, safe.bottom + screen.y * 0.03f + plan.panelSize.y / 2);
  // About 48 steps up the screen: a quick flick across the panel, one
  // point a frame, still makes an arm of more than half the budget.
  plan.step = std::max(12.0f, screen.y * 0.0208f);
  if (upright) {
    // The camera's axis goes through the part of the screen between the
    // panel and the counters along the top, and the view widens a little
    // to fit the arena into it.
    const float panelTop = (plan.panelCenter.y + plan.panelSize.y / 2) / screen.y;
    // Continuing the 1080 x 1920 case, the panel's top is at 0.33 of the height, so the axis goes
    // to 0.33 + 0.67 * 0.40, about 0.60.
    plan.viewCenter = Vec2(0.5f, panelTop + (1 - panelTop) * 0.40f);
    plan.fieldOfView = 66;
  } else {
    // The view centre keeps its default, the middle of the screen.
    plan.fieldOfView = 48;
  }
  return plan;
}

}  // namespace SceneKit
