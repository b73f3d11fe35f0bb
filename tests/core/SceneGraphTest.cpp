#include <gtest/gtest.h>

#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "support/TestEngine.h"

namespace {

// Records its hooks into a shared journal.
class Recorder final : public Component {
  INKFIST_COMPONENT(Recorder)
 public:
  std::vector<std::string>* journal = nullptr;
  std::string tag;
  void OnCreate() override { Note("create"); }
  void OnStart() override { Note("start"); }
  void OnFrame() override { Note("frame"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void Note(const char* what) {
    if (journal) journal->push_back(tag + ":" + what);
  }
};

// Holds a reference into its own subtree, which a copy must re-point.
class Holder final : public Component {
  INKFIST_COMPONENT(Holder)
 public:
  Ref<SceneNode> child;
  int value = 0;
  void OnCloned(const CloneMap& map) override { map.Remap(child); }
};

class SceneGraphTest : public EngineTest {
 protected:
  // Outlives the engine, whose teardown still writes to it.
  std::vector<std::string> j;
  void TearDown() override {
    EngineTest::TearDown();
    j.clear();
  }
};

TEST_F(SceneGraphTest, EveryCreationHookOfALoadedSceneRunsBeforeAnyStart) {
  scene().LoadNow([&](Scene& s) {
    for (const char* name : {"a", "b"}) {
      auto& r = s.CreateNode(name).AddComponent<Recorder>();
      r.journal = &j;  // set after AddComponent, as a designer's field would be
      r.tag = name;
    }
  });
  EXPECT_EQ(j, (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable"}));
  Frames(1);
  EXPECT_EQ(j, (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable", "a:start", "b:start",
                                         "a:frame", "b:frame"}));
}

TEST_F(SceneGraphTest, TransformsComposeAndConvertBothWays) {
  auto& parent = scene().CreateNode("p");
  parent.SetLocalPosition({1, 2, 3});
  parent.SetLocalEulerAngles({0, 90, 0});
  parent.SetLocalScale(Vec3(2));
  auto& child = scene().CreateNode("c", &parent);
  child.SetLocalPosition({0, 0, 1});  // one unit along the parent's forward
  Vec3 w = child.Position();
  EXPECT_NEAR(w.x, 3, 1e-5);  // forward turned by 90 degrees of yaw is +x, scaled by 2
  EXPECT_NEAR(w.y, 2, 1e-5);
  EXPECT_NEAR(w.z, 3, 1e-5);
  EXPECT_NEAR(child.LossyScale().x, 2, 1e-5);
  child.SetPosition({0, 0, 0});
  EXPECT_NEAR(glm::length(child.Position()), 0, 1e-5);
  EXPECT_NEAR(glm::length(parent.InverseTransformPoint(child.Position()) - child.LocalPosition()), 0, 1e-5);

  // Reparenting keeps the world pose.
  Vec3 before = child.Position();
  child.SetParent(nullptr);
  EXPECT_NEAR(glm::length(child.Position() - before), 0, 1e-5);
  EXPECT_NEAR(child.LocalScale().x, 2, 1e-5);

  // Euler angles round-trip.
  Vec3 e = math::ToEuler(math::FromEuler({30, 45, 10}));
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 45, 1e-3);
  EXPECT_NEAR(e.z, 10, 1e-3);
}

TEST_F(SceneGraphTest, LookupsSeeOnlyActiveNodesAndLiveComponents) {
  auto& a = scene().CreateNode("fighter");
  a.SetTag("Player");
  a.AddComponent<Recorder>();
  auto& hidden = scene().CreateNode("hidden");
  hidden.AddComponent<Recorder>();
  hidden.SetActive(false);
  auto& c = scene().CreateNode("child", &a);
  c.SetLayer(9);
  c.SetLayer(40);  // refused
  EXPECT_EQ(c.Layer(), 9);
  EXPECT_EQ(scene().Find("child"), &c);
  EXPECT_EQ(scene().Find("hidden"), nullptr);
  EXPECT_EQ(scene().FindWithTag("Player"), &a);
  EXPECT_EQ(scene().FindAll<Recorder>().size(), 1u);
  Frames(1);
  scene().Destroy(a.GetComponent<Recorder>());
  EXPECT_EQ(a.GetComponent<Recorder>(), nullptr);  // being destroyed: no longer found
  EXPECT_TRUE(scene().FindAll<Recorder>().empty());
}

TEST_F(SceneGraphTest, DestroyedObjectsStayReachableUntilTheEndOfTheFrame) {
  auto& n = scene().CreateNode("doomed");
  auto& child = scene().CreateNode("kid", &n);
  Ref<SceneNode> ref(n), kid(child);
  scene().Destroy(n);
  EXPECT_TRUE(ref);  // still there this frame
  EXPECT_TRUE(ref->IsDestroying());
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(kid);
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(SceneGraphTest, DelayedDestroyWaitsItsTime) {
  Ref<SceneNode> ref(scene().CreateNode("later"));
  scene().Destroy(ref.Get(), 0.5f);
  SimulateFor(0.4);
  EXPECT_TRUE(ref);
  SimulateFor(0.2);
  EXPECT_FALSE(ref);
}

TEST_F(SceneGraphTest, CopiesOfATemplateAreIndependent) {
  auto& tmpl = scene().CreateTemplate("coin");
  auto& inner = scene().CreateNode("shine", &tmpl);
  auto& h = tmpl.AddComponent<Holder>();
  h.child = Ref<SceneNode>(inner);
  h.value = 5;
  EXPECT_EQ(scene().Find("coin"), nullptr);  // templates are not in the live scene

  auto& a = scene().Instantiate(tmpl, Vec3(1, 0, 0), math::Identity());
  auto& b = scene().Instantiate(tmpl);
  auto* ha = a.GetComponent<Holder>();
  auto* hb = b.GetComponent<Holder>();
  ASSERT_TRUE(ha && hb);
  EXPECT_EQ(ha->child.Get(), a.FindChild("shine"));  // points at its own copy
  EXPECT_EQ(hb->child.Get(), b.FindChild("shine"));
  ha->value = 9;
  EXPECT_EQ(hb->value, 5);
  EXPECT_EQ(h.value, 5);
  EXPECT_FLOAT_EQ(a.Position().x, 1);
  scene().Destroy(a);
  Frames(1);
  EXPECT_TRUE(hb->child);
  EXPECT_EQ(h.child.Get(), &inner);
}

TEST_F(SceneGraphTest, SwitchingANodeOffReachesItsSubtree) {
  auto& root = scene().CreateNode("root");
  auto& kid = scene().CreateNode("kid", &root);
  auto& r = kid.AddComponent<Recorder>();
  r.journal = &j;
  r.tag = "k";
  root.SetActive(false);
  EXPECT_FALSE(kid.ActiveInHierarchy());
  Frames(1);
  root.SetActive(true);
  Frames(1);
  EXPECT_EQ(j, (std::vector<std::string>{"k:disable", "k:enable", "k:start", "k:frame"}));
}

TEST_F(SceneGraphTest, ReloadKeepsOnlyNodesMarkedToSurvive) {
  Scene::Register(90, "reload-test", [](Scene& s) { s.CreateNode("fresh"); });
  auto& keep = scene().CreateNode("keeper");
  scene().DontDestroyOnLoad(keep);
  Ref<SceneNode> dropped(scene().CreateNode("dropped"));
  scene().Load(90);
  EXPECT_TRUE(dropped);  // loads happen at the end of the frame
  Frames(1);
  EXPECT_FALSE(dropped);
  EXPECT_NE(scene().Find("keeper"), nullptr);
  EXPECT_NE(scene().Find("fresh"), nullptr);
  EXPECT_EQ(scene().ActiveBuildIndex(), 90);
}

TEST_F(SceneGraphTest, NonFiniteTransformsAreRefused) {
  auto& n = scene().CreateNode("n");
  n.SetLocalPosition({1, 2, 3});
  Log::Capture cap;
  n.SetPosition({NAN, 0, 0});
  n.SetLocalScale({INFINITY, 1, 1});
  EXPECT_EQ(n.LocalPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(n.LocalScale(), Vec3(1));
  EXPECT_EQ(cap.Warnings(), 2);
}

}  // namespace
