#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "scenes/SceneKit.h"
#include "sketching/DataManager.h"
#include "sketching/SketchLibrary.h"
#include "tests/fighters/FighterFixture.h"

namespace {

// Computer fighters handed a sketch library of three shapes in the
// packaged resources, and the arm build queue.
class AiCharacterTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    FloatJagged3 lib;
    for (int n : {3, 5, 8}) {
      lib.AddOuter();
      for (int i = 0; i < n; ++i) {
        float xy[2] = {float(i), 0.5f * float(i % 2)};
        lib.AddInner(xy);
      }
    }
    Package(lib, 0, 0);
  }

  // A fresh engine that packages `stored`, with the library loaded from it
  // (its sketches fitted to `pointLimit` points at least `minSpacing`
  // apart), the arm builder and one computer fighter, one frame in.
  void Package(const FloatJagged3& stored, int pointLimit, float minSpacing) {
    ASSERT_TRUE(DataManager::Save(engine->platform, stored, "lastDrawn"));
    std::string assets = dataDir + "/Resources";
    engine.reset();
    config.platform.assetsDir = assets;
    engine = std::make_unique<Engine>(config);
    engine->InstallSystems();
    World().SetGravity(Vec3(0));
    SketchLibrary& lib = scene().CreateNode("SketchLibrary").AddComponent<SketchLibrary>();
    lib.pointLimit = pointLimit;
    lib.minSpacing = minSpacing;
    lib.Load();
    library = &lib;
    builder = &ArmBuilder();
    ai = &Fighter<AiCharacter>("Bot", Vec3(0), &p);
    ai->library = &lib;
    Frames(1);
  }

  // Game time of each change of the node under arm2 (each new arm), over
  // `seconds`, calling `each` once per frame.
  std::vector<double> ArmChanges(double seconds, const std::function<void()>& each = {}) {
    std::vector<double> times;
    // A Ref, so a new node at the address of a deleted one still counts.
    Ref<SceneNode> last(p.arm2->Child(0));
    double end = engine->clock.time + seconds;
    while (engine->clock.time < end) {
      Frames(1);
      if (each) each();
      SceneNode* now = p.arm2->Child(0);
      if (now && last.Get() != now) times.push_back(engine->clock.time);
      last = Ref<SceneNode>(now);
    }
    return times;
  }

  Ref<SketchLibrary> library;
  MeshCreator* builder = nullptr;
  AiCharacter* ai = nullptr;
  FighterParts p;
};

// The queue places an arm two frames after it is asked for.
constexpr double kLag = 3.0 / 60.0;

TEST_F(AiCharacterTest, TakesARandomOpaqueColourAndOneOfTheNames) {
  EXPECT_FLOAT_EQ(ai->color.a, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(ai->color[i], 0);
    EXPECT_LE(ai->color[i], 1);
  }
  EXPECT_EQ(p.skin->material->color, ai->color);
  std::set<std::string> names;
  for (int i = 0; i < AiCharacter::kNameCount; ++i)
    names.insert(std::string(AiCharacter::NameOf(static_cast<AiCharacter::Names>(i))));
  EXPECT_EQ(names.size(), 22u);
  EXPECT_TRUE(names.count(p.root->Name()));
  EXPECT_FALSE(p.label->text.empty());
  std::string upper = p.root->Name();
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; });
  if (upper.find('\xC3') == std::string::npos) {
    EXPECT_EQ(p.label->text, upper);
  }
  // Names with letters outside the basic Latin alphabet are upper-cased too.
  FighterParts q;
  Fighter<PlayerCharacter>(std::string(AiCharacter::NameOf(AiCharacter::Names::Zoë)), Vec3(0, 0, 9), &q);
  Frames(1);
  EXPECT_EQ(q.label->text, "ZOË");
}

TEST_F(AiCharacterTest, ArmCycleFirstArmsAfterOneToTwoSecondsThenEveryThreeOrSo) {
  double t0 = engine->clock.time;
  ai->StartPlaying();
  std::vector<double> times = ArmChanges(9);
  ASSERT_GE(times.size(), 3u);
  EXPECT_GE(times[0] - t0, 1.0);
  EXPECT_LE(times[0] - t0, 2.0 + kLag);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 2.5 - kLag) << i;
    EXPECT_LE(times[i] - times[i - 1], 3.5 + kLag) << i;
  }
}

TEST_F(AiCharacterTest, AHitRestartsTheCycle) {
  ai->StartPlaying();
  ArmChanges(2.2);  // armed
  ASSERT_GE(p.arm1->ChildCount(), 1u);
  double hit = engine->clock.time;
  ai->BreakArmOn(Vec2(1, 0), p.arm1);
  std::vector<double> times = ArmChanges(2.3);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_GE(times[0] - hit, 1.0);
  EXPECT_LE(times[0] - hit, 2.0 + kLag);
}

TEST_F(AiCharacterTest, HitsEveryHalfSecondKeepTheBrokenArms) {
  ai->StartPlaying();
  ArmChanges(2.2);
  double next = engine->clock.time;
  std::vector<double> times = ArmChanges(4, [&] {
    if (engine->clock.time >= next) {
      ai->BreakArmOn(Vec2(1, 0), p.arm1);
      next += 0.5;
    }
  });
  EXPECT_TRUE(times.empty());
}

TEST_F(AiCharacterTest, AnEmptyLibraryLeavesTheFighterArmless) {
  scene().LoadNow([](Scene&) {});  // no panel
  FighterParts q;
  auto& bare = Fighter<AiCharacter>("Bare", Vec3(0), &q);
  ArmBuilder();
  Frames(1);
  bare.StartPlaying();
  SimulateFor(4);
  EXPECT_EQ(q.arm1->ChildCount(), 0u);
  EXPECT_TRUE(bare.ArmCycleRunning());
}

// A library that starved the machine: one sketch of a single point
// repeated a thousand times, one thousand-point wave (its points a tenth
// of a step apart), one plain stroke. They load fitted to an arena stroke,
// with one warning for each sketch that had to change, and the arms built
// from them stay within it.
TEST_F(AiCharacterTest, LongLibrarySketchesBecomeArmsWithinTheStrokeBudget) {
  FloatJagged3 lib;
  lib.AddOuter();
  for (int i = 0; i < 1000; ++i) lib.AddInner(std::vector<float>{-300, -400});
  lib.AddOuter();
  for (int i = 0; i < 1000; ++i) lib.AddInner(std::vector<float>{float(i) * 0.1f, 4 * std::sin(float(i) * 0.02f)});
  lib.AddOuter();
  for (int i = 0; i < 6; ++i) lib.AddInner(std::vector<float>{float(i), 0});
  Log::Capture log;
  Package(lib, SceneKit::kArenaStrokePoints, SceneKit::kArenaStrokeStep / 2);

  const size_t limit = SceneKit::kArenaStrokePoints;
  const auto& shapes = library->Sketches();
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), 3u);
  EXPECT_EQ((*shapes)[0].size(), 1u);
  EXPECT_EQ((*shapes)[1].size(), limit);
  EXPECT_EQ((*shapes)[2].size(), 6u);
  auto warnedAbout = [&](const std::string& what) {
    int n = 0;
    for (const auto& line : log.Lines())
      if (line.level == Log::Level::Warning && line.text.find(what) != std::string::npos) ++n;
    return n;
  };
  EXPECT_EQ(warnedAbout("sketch library: "), 2);
  EXPECT_EQ(warnedAbout("sketch 0 of 1000 points kept as 1 "), 1);
  EXPECT_EQ(warnedAbout("sketch 1 of 1000 points kept as " + std::to_string(limit) + " "), 1);

  ai->StartPlaying();
  std::set<size_t> boxes;  // collider boxes of each arm built
  ArmChanges(15, [&] {
    for (SceneNode* arm : {p.arm1, p.arm2})
      if (SceneNode* mesh = arm->Child(0)) boxes.insert(mesh->ChildCount());
  });
  EXPECT_EQ(boxes, (std::set<size_t>{5, limit - 1})) << "a single point builds no arm";
}

TEST_F(AiCharacterTest, ArmAlgorithmMakesAContinuousZigZag) {
  for (float scale : {1.0f, 2.0f}) {
    ai->scale = scale;
    for (int run = 0; run < 40; ++run) {
      std::vector<Vec2> pts = ai->ArmAlgorithm();
      ASSERT_GE(pts.size(), 10u);
      ASSERT_LE(pts.size(), 27u);
      int segments = 1;
      size_t runLength = 1;
      float prevSlope = pts[0].y / scale;
      EXPECT_LE(std::abs(prevSlope), 0.5f);
      for (size_t i = 1; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].x, 0.25f * float(i + 1) * scale, 1e-4f);
        float slope = (pts[i].y - pts[i - 1].y) / scale;
        EXPECT_LE(std::abs(slope), 0.5f + 1e-4f);
        if (std::abs(slope - prevSlope) > 1e-4f) {
          EXPECT_GE(runLength, 5u);
          ++segments;
          runLength = 0;
        }
        prevSlope = slope;
        ++runLength;
      }
      EXPECT_LE(segments, 3);
      EXPECT_LE(runLength, 9u);
    }
  }
}

}  // namespace
