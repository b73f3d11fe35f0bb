#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "analytics/FBAnalytics.h"
#include "analytics/GA.h"
#include "armbuild/MeshCreator.h"
#include "core/platform/Log.h"
#include "match/UiManager.h"
#include "presentation/CameraController.h"
#include "sketching/UIDrawer.h"
#include "support/TestEngine.h"

namespace {

const char* kDuplicate = "There is already an instance of GameManager.";

// The named instances of one running level.
struct Named {
  Ref<UiManager> match;
  Ref<UIDrawer> panel;
  Ref<CameraController> rig;
  Ref<MeshCreator> builder;
  Ref<GA> ga;
  Ref<FBAnalytics> fb;

  static Named Of(const Scene& s) {
    return {UiManager::singleton.In(s),  UIDrawer::uiDrawer.In(s),      CameraController::camera.In(s),
            MeshCreator::meshCreator.In(s), GA::Instance.In(s), FBAnalytics::Instance.In(s)};
  }
  std::vector<const Component*> All() const {
    return {match.Get(), panel.Get(), rig.Get(), builder.Get(), ga.Get(), fb.Get()};
  }
  // Every instance is there and lives in `s`.
  void ExpectAllIn(const Scene& s) const {
    for (const Component* c : All()) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(&c->GetScene(), &s) << c->ClassName();
    }
  }
};

// A second level running beside the fixture's, in an engine of its own.
class TwoLevelsTest : public EngineTest {
 protected:
  void StartSecond() {
    otherDir = MakeTempDir("second");
    EngineConfig c = config;
    c.platform.dataDir = otherDir;
    other = std::make_unique<Engine>(c);
    other->InstallSystems();
    other->scene.LoadNow(0);
    other->Run(1, 1.0f / 60.0f);
  }
  void TearDown() override {
    other.reset();
    std::error_code ec;
    std::filesystem::remove_all(otherDir, ec);
    EngineTest::TearDown();
  }
  std::unique_ptr<Engine> other;
  std::string otherDir;
};

TEST_F(TwoLevelsTest, EachLevelSeesOnlyItsOwnInstances) {
  Log::Capture log;
  scene().LoadNow(0);
  Frames(1);
  StartSecond();

  const Named mine = Named::Of(scene());
  const Named theirs = Named::Of(other->scene);
  mine.ExpectAllIn(scene());
  theirs.ExpectAllIn(other->scene);
  // A second level is no duplicate of the first: each keeps its analytics.
  EXPECT_EQ(log.Count(kDuplicate), 0);

  // Reloading one level still turns its own new copies away, once each.
  other->scene.Load(0);
  other->Run(2, 1.0f / 60.0f);
  EXPECT_EQ(log.Count(kDuplicate), 2);
  EXPECT_EQ(GA::Instance.In(other->scene), theirs.ga) << "the first of the run stays";
  EXPECT_EQ(FBAnalytics::Instance.In(other->scene), theirs.fb);
  EXPECT_NE(UiManager::singleton.In(other->scene), theirs.match) << "the controller went with its scene";
  EXPECT_EQ(UiManager::singleton.In(scene()), mine.match) << "the other level's reload leaves this one alone";

  // Once the other engine ends, what it published reads as none and this
  // level plays on with its own.
  const Named reloaded = Named::Of(other->scene);
  other.reset();
  for (const Component* c : reloaded.All()) EXPECT_EQ(c, nullptr);
  Frames(2);
  Named::Of(scene()).ExpectAllIn(scene());
}

TEST_F(TwoLevelsTest, AStrokeReachesOnlyItsOwnLevel) {
  scene().LoadNow(0);
  Frames(1);
  StartSecond();
  // Each level's player and match controller listen to their own panel.
  EXPECT_GT(UIDrawer::onDrawFinish.In(scene()).Count(), 0u);
  EXPECT_EQ(UIDrawer::onDrawFinish.In(other->scene).Count(), UIDrawer::onDrawFinish.In(scene()).Count());
  int mineHeard = 0, theirsHeard = 0;
  Subscription mine = UIDrawer::onDrawFinish.In(scene()).Subscribe([&](std::vector<Vec2>) { ++mineHeard; });
  Subscription theirs = UIDrawer::onDrawFinish.In(other->scene).Subscribe([&](std::vector<Vec2>) { ++theirsHeard; });
  UIDrawer::onDrawFinish.In(scene()).Fire({{0, 0}, {1, 1}});
  EXPECT_EQ(mineHeard, 1);
  EXPECT_EQ(theirsHeard, 0) << "a stroke in one engine must not reach another's subscribers";
  UIDrawer::onDrawFinish.In(other->scene).Fire({{0, 0}, {1, 1}});
  EXPECT_EQ(mineHeard, 1);
  EXPECT_EQ(theirsHeard, 1);
}

class PublishedInstanceTest : public EngineTest {};

TEST_F(PublishedInstanceTest, ReadsAsNoneOnceItsNodeGoes) {
  scene().LoadNow(0);
  Frames(1);
  UiManager* match = UiManager::singleton.In(scene()).Get();
  CameraController* rig = CameraController::camera.In(scene()).Get();
  ASSERT_TRUE(match && rig);
  scene().Destroy(match->Node());
  scene().Destroy(rig->Node());
  EXPECT_EQ(UiManager::singleton.In(scene()).Get(), match) << "usable until the end of the frame";
  Frames(1);
  EXPECT_FALSE(UiManager::singleton.In(scene()));
  EXPECT_FALSE(CameraController::camera.In(scene()));
  EXPECT_TRUE(UIDrawer::uiDrawer.In(scene())) << "the others stay";
}

}  // namespace
