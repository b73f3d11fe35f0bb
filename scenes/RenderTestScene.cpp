// A small scene that shows what the renderer draws: a lit cube on a
// floating disc with a soft shadow under it, a tapering polyline arching
// over it, a glow beside it, a title, two images and a button that
// recolours the cube and counts its clicks.

#include <cmath>
#include <string>

#include "core/platform/Log.h"
#include "core/render/Camera.h"
#include "core/render/LineRenderer.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/render/QuadBatch.h"
#include "core/scene/Scene.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/Animator.h"
#include "fighters/BodyModel.h"
#include "scenes/SceneKit.h"

namespace {

using namespace SceneKit;

void Build(Scene& s) {
  Camera& cam = MakeMainCamera(s, {0, 2.4f, -8});
  SceneNode& camNode = cam.Node();
  camNode.LookAt({0, 0, 0});
  cam.vignette = 0.25f;

  MakeSun(s, Vec3(0.45f, -1.0f, 0.6f));

  MakeSolid(s, "Arena", nullptr, Primitives::Cylinder(48), Rgba(0.56f, 0.80f, 0.47f, 1), {0, -1.25f, 0},
            {5.5f, 0.25f, 5.5f});
  SceneNode& cube =
      MakeSolid(s, "Cube", nullptr, Primitives::Cube(), Rgba(0.92f, 0.27f, 0.32f, 1), {0, 0, 0}, Vec3(1.4f));
  cube.SetEulerAngles({0, 35, 0});
  MakeSolid(s, "Ball", nullptr, Primitives::Sphere(), Rgba(0.98f, 0.80f, 0.25f, 1), {-1.9f, -0.6f, 0.6f},
            Vec3(0.9f));
  MakeSolid(s, "Post", nullptr, Primitives::Capsule(), Rgba(0.35f, 0.55f, 0.95f, 1), {1.9f, -0.45f, 0.6f},
            Vec3(0.6f));

  // A soft shadow on the disc, reaching out in front of the cube and
  // under it (the cube hides that part), and a glow in the air beside it.
  QuadBatch& shadow = s.CreateNode("Shadow").AddComponent<QuadBatch>();
  shadow.layer = QuadBatch::Layer::Surface;
  shadow.quads.push_back({{0, -1.0f, -0.5f}, {1.4f, 0, 0}, {0, 0, 2.0f}, Rgba(0.05f, 0.07f, 0.12f, 0.8f)});
  QuadBatch& glow = s.CreateNode("Glow").AddComponent<QuadBatch>();
  glow.blend = QuadBatch::Blend::Additive;
  glow.quads.push_back({{-2.3f, 1.0f, 0}, {0.45f, 0, 0}, {0, 0.45f, 0}, Rgba(1, 0.4f, 0.1f, 1)});

  // A name tag over the ball, in the world, turned to face the camera.
  SceneNode& tag = s.CreateNode("Tag");
  tag.SetPosition({-1.9f, 0.25f, 0.6f});
  tag.SetLocalScale(Vec3(0.006f));
  tag.AddComponent<UICanvas>().worldSpace = true;
  tag.LookAt(camNode.Position());
  UIText& tagText = tag.AddComponent<UIText>();
  tagText.text = "BALL";
  tagText.fontSize = 60;
  tagText.outline = true;

  // A walking body behind the cube.
  SceneNode& body = BodyModel::Build(s, nullptr, Rgba(0.55f, 0.45f, 0.9f, 1));
  body.SetPosition({1.3f, -1.0f, 1.9f});
  body.SetEulerAngles({0, 200, 0});
  body.GetComponent<Animator>()->SetFloat(BodyModel::kWalkParameter, 1);

  SceneNode& arch = s.CreateNode("Arch");
  arch.SetPosition({0, 1.5f, 0});
  LineRenderer& line = arch.AddComponent<LineRenderer>();
  for (int i = 0; i <= 24; ++i) {
    float t = float(i) / 24.0f;
    line.points.push_back({(t - 0.5f) * 4.4f, 0.45f * std::sin(t * math::kPi), 0});
  }
  line.startWidth = 0.26f;
  line.endWidth = 0.08f;
  line.material = MakeMaterial(Rgba(0.13f, 0.16f, 0.42f, 1));

  UICanvas& canvas = MakeCanvas(s, Vec2(1080, 1920));
  canvas.centerOnScreen = true;
  SceneNode& ui = canvas.Node();

  UIText& titleText = MakeLabel(s, "Title", &ui, {540, 1660}, {1000, 200}, "INKFIST", 170);
  titleText.shadow = true;

  CardLook cardLook;
  cardLook.color = Rgba(1.0f, 0.62f, 0.20f, 1);
  cardLook.bottomColor = Rgba(0.96f, 0.48f, 0.12f, 1);
  cardLook.cornerRadius = 40;
  cardLook.borderWidth = 6;
  SceneNode& card = MakeUiNode(s, "Card", &ui, {280, 330}, {380, 210});
  AddCard(card, cardLook);
  MakeCoinIcon(s, "Coin", &card, {-110, 0}, 100);
  UIText& moneyText = MakeLabel(s, "Money", &card, {60, 0}, {200, 100}, "120", 80);
  moneyText.outline = false;
  moneyText.align = UIText::Align::Left;

  ButtonParts button = MakeButton(s, "Button", &ui, {800, 330}, {400, 170}, "PLAY", 84);
  button.image->shape = UIImage::Shape::Circle;
  button.image->color = Rgba(0.30f, 0.80f, 0.40f, 1);
  button.image->bottomColor = Rgba(0.18f, 0.62f, 0.30f, 1);
  button.label->outlineColor = Rgba(0.08f, 0.35f, 0.15f, 1);

  UIText& clicksText = MakeLabel(s, "Clicks", &ui, {540, 120}, {900, 80}, "", 56);
  clicksText.outline = false;
  clicksText.color = Rgba(0.1f, 0.15f, 0.3f, 1);

  Ref<MeshRenderer> cubeRenderer = cube.GetComponent<MeshRenderer>();
  Ref<UIText> counter = &clicksText;
  auto count = std::make_shared<int>(0);
  button.button->onClick = [cubeRenderer, counter, count] {
    ++*count;
    if (cubeRenderer) {
      static const Rgba colors[] = {{0.92f, 0.27f, 0.32f, 1}, {0.30f, 0.55f, 0.95f, 1}, {0.98f, 0.75f, 0.2f, 1}};
      cubeRenderer->MaterialInstance().color = colors[*count % 3];
    }
    if (counter) counter->text = "CLICKS: " + std::to_string(*count);
    Log::Info("render-test: button clicked");
  };
}

SceneRegistration reg(4, "render-test", Build);

}  // namespace
