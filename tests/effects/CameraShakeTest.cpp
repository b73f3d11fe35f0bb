#include "effects/CameraShake.h"

#include <memory>
#include <vector>

#include "core/render/Camera.h"
#include "effects/EffectsFixture.h"
#include "presentation/CameraController.h"

namespace {

// Notes where the main camera stands while the frame is drawn.
struct CameraAtDraw final : RenderSystem {
  Engine* engine = nullptr;
  std::vector<Vec3> seen;
  void Render() override {
    Camera* cam = Camera::Main(engine->scene);
    seen.push_back(cam ? cam->Node().Position() : Vec3(NAN));
  }
};

// Walks its node along a wobbly path every physics step.
class Wanderer final : public Component {
  INKFIST_COMPONENT(Wanderer)
 public:
  int steps = 0;
  void OnPhysicsStep() override {
    ++steps;
    Node().SetPosition(Vec3(std::sin(0.05f * float(steps)) * 6, 0, 0.1f * float(steps)));
  }
};

// A camera rig, smoothed as in the arena, following a wandering target.
CameraController& BuildRig(Scene& s) {
  SceneNode& center = s.CreateNode("Center");
  SceneNode& target = s.CreateNode("Target");
  target.AddComponent<Wanderer>();
  SceneNode& cam = s.CreateNode("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>();
  cam.SetPosition({0, 16, -22});
  cam.SetEulerAngles({56, 0, 0});
  CameraController& rig = cam.AddComponent<CameraController>();
  rig.center = Ref<SceneNode>(&center);
  rig.Target = Ref<SceneNode>(&target);
  rig.maxDist = 1000;
  rig.minZoom = 20;
  rig.maxZoom = 30;
  rig.desmoothFactor = 3;
  rig.smoothPosition = true;
  rig.smoothRotation = true;
  return rig;
}

class CameraShakeTest : public EffectsTest {};

TEST_F(CameraShakeTest, OffsetOnlyWhileDrawingAndRigNeverSeesIt) {
  // The same rig twice, one of them shaken hard all along.
  Engine twin(config);
  twin.InstallSystems();
  CameraAtDraw drawn, twinDrawn;
  drawn.engine = engine.get();
  twinDrawn.engine = &twin;
  engine->SetRenderer(&drawn);
  twin.SetRenderer(&twinDrawn);
  CameraController& rig = BuildRig(scene());
  CameraController& twinRig = BuildRig(twin.scene);
  auto& shake = Add<CameraShake>("Shake");

  float largest = 0;
  for (int frame = 0; frame < 240; ++frame) {
    if (frame < 120) shake.AddTrauma(1);
    engine->RunFrame(1.0f / 60);
    twin.RunFrame(1.0f / 60);
    // Between frames the rig is exactly where the unshaken one is.
    ASSERT_EQ(rig.Node().Position(), twinRig.Node().Position()) << frame;
    ASSERT_EQ(rig.Node().Rotation(), twinRig.Node().Rotation()) << frame;
    const float off = glm::length(drawn.seen.back() - rig.Node().Position());
    EXPECT_LE(off, shake.maxOffset + 1e-4f) << frame;
    largest = std::max(largest, off);
  }
  EXPECT_GT(largest, 0.5f * shake.maxOffset);
  // Two seconds after the last shake it has settled: drawn where it stands.
  EXPECT_EQ(shake.Trauma(), 0);
  EXPECT_EQ(drawn.seen.back(), rig.Node().Position());
  EXPECT_EQ(shake.Offset(), Vec3(0));
  engine->SetRenderer(nullptr);
  twin.SetRenderer(nullptr);
}

TEST_F(CameraShakeTest, PlayersPushesAndAllFallsShakeOthersPushesDoNot) {
  BuildRig(scene());
  auto& you = Fighter<PlayerCharacter>("You", Vec3(0));
  auto& a = Fighter<AiCharacter>("A", Vec3(4, 0, 0));
  auto& b = Fighter<AiCharacter>("B", Vec3(-4, 0, 0));
  auto& shake = Add<CameraShake>("Shake");
  Frames(1);
  Push(a, b);
  EXPECT_EQ(shake.Trauma(), 0);
  Push(a, b, 1000);  // strong enough on its own
  EXPECT_GT(shake.Trauma(), 0);
  SimulateFor(2);
  Push(a, you);
  const float pushed = shake.Trauma();
  EXPECT_GT(pushed, 0);
  SimulateFor(2);
  Fall(b, &you);
  EXPECT_GT(shake.Trauma(), pushed);
  for (int i = 0; i < 10; ++i) Fall(you, &a);
  EXPECT_EQ(shake.Trauma(), 1);  // bounded however much comes at once
}

TEST(CameraShakeHeadless, DoesNothing) {
  Engine e;
  e.InstallSystems();
  BuildRig(e.scene);
  auto& shake = e.scene.CreateNode("Shake").AddComponent<CameraShake>();
  e.RunFrame(1.0f / 60);
  // Nothing listens, and nothing is drawn to shake.
  Destroyer::onFall.In(e.scene).Fire(Destroyer::Fall{});
  EXPECT_EQ(shake.Trauma(), 0);
}

}  // namespace
