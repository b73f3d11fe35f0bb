#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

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

// Destroys its own node, with a delay, in its first frame.
class DelayedSelfDestroy final : public Component {
  INKFIST_COMPONENT(DelayedSelfDestroy)
 public:
  float delay = 0;
  bool done = false;
  void OnFrame() override {
    if (!done) GetScene().Destroy(Node(), delay);
    done = true;
  }
};

// Leaves a marker node behind when it goes.
class LeavesMarker final : public Component {
  INKFIST_COMPONENT(LeavesMarker)
 public:
  std::vector<std::string>* journal = nullptr;
  void OnDestroy() override {
    auto& r = GetScene().CreateNode("marker").AddComponent<Recorder>();
    r.journal = journal;
    r.tag = "marker";
  }
};

// Switches another node off when it is switched on.
class SwitchesOff final : public Component {
  INKFIST_COMPONENT(SwitchesOff)
 public:
  Ref<SceneNode> target;
  void OnEnable() override {
    if (target) target->SetActive(false);
  }
};

// Component classes for the class lookups: a shared base, a class whose
// Component part is not at its start, and a crowd of classes.
class Shape : public Component {};
class Round final : public Shape {
  INKFIST_COMPONENT(Round)
};
class Square final : public Shape {
  INKFIST_COMPONENT(Square)
};
struct Tagged {
  virtual ~Tagged() = default;
  int tag = 7;
};
class Marked final : public Tagged, public Shape {
  INKFIST_COMPONENT(Marked)
};
template <int N>
class Many final : public Component {
  INKFIST_COMPONENT(Many)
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

TEST_F(SceneGraphTest, KeptWorldMatrixFollowsEveryChangeUpTheChain) {
  // The world matrix is kept between asks; after each change anywhere up
  // the chain it must be the product made afresh, to the bit.
  auto& a = scene().CreateNode("a");
  auto& b = scene().CreateNode("b");
  auto& mid = scene().CreateNode("mid", &a);
  auto& leaf = scene().CreateNode("leaf", &mid);
  a.SetLocalPosition({1, 0, 0});
  b.SetLocalPosition({0, 5, 0});
  b.SetLocalEulerAngles({0, 30, 0});
  mid.SetLocalScale(Vec3(2));
  leaf.SetLocalPosition({0, 0, 1});
  auto fresh = [](const SceneNode& n) {
    Mat4 m = n.LocalMatrix();
    for (const SceneNode* p = n.Parent(); p; p = p->Parent()) m = p->LocalMatrix() * m;
    return m;
  };
  auto freshRotation = [](const SceneNode& n) {
    Quat q = n.LocalRotation();
    for (const SceneNode* p = n.Parent(); p; p = p->Parent()) q = p->LocalRotation() * q;
    return q;
  };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"nothing", [] {}},
      {"the root moves", [&] { a.SetLocalPosition({4, 0, 0}); }},
      {"the middle turns", [&] { mid.SetLocalEulerAngles({10, 0, 0}); }},
      {"the leaf scales", [&] { leaf.SetLocalScale({1, 3, 1}); }},
      {"the middle moves to a root as deep", [&] { mid.SetParent(&b, false); }},
      {"the middle becomes a root", [&] { mid.SetParent(nullptr, false); }},
      {"a former parent is destroyed", [&] {
         leaf.SetParent(&a, false);
         scene().DestroyImmediate(&b);
       }},
  };
  for (const auto& [what, change] : changes) {
    for (const SceneNode* n : {&leaf, &mid}) {  // every part kept before the change
      (void)n->LocalToWorld();
      (void)n->WorldToLocal();
      (void)n->Rotation();
    }
    change();
    for (const SceneNode* n : {&leaf, &mid}) {
      EXPECT_EQ(n->LocalToWorld(), fresh(*n)) << what << ", " << n->Name();
      EXPECT_EQ(n->WorldToLocal(), glm::inverse(fresh(*n))) << what << ", " << n->Name();
      EXPECT_EQ(n->Rotation(), freshRotation(*n)) << what << ", " << n->Name();
    }
  }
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

// Lookups by class give what dynamic_cast gives, asked once or again,
// through a base, across to a second base, and past the classes the
// lookup keeps answers for.
// A node may be skipped for a hook only when none of its components
// overrides it: made directly, copied from a template, and after removal.
TEST_F(SceneGraphTest, ANodeKnowsWhichHooksItsComponentsOverride) {
  auto& a = scene().CreateNode("a");
  EXPECT_FALSE(a.MayHandle(kHookFrame));
  a.AddComponent<Holder>();  // overrides none of the hooks
  EXPECT_FALSE(a.MayHandle(kHookFrame));
  EXPECT_FALSE(a.MayHandle(kHookTrigger));
  Recorder& r = a.AddComponent<Recorder>();
  EXPECT_TRUE(a.MayHandle(kHookFrame));
  EXPECT_FALSE(a.MayHandle(kHookTrigger));

  auto& t = scene().CreateTemplate("t");
  t.AddComponent<Holder>();
  t.AddComponent<Recorder>();
  auto& child = scene().CreateNode("child", &t);
  child.AddComponent<Holder>();
  SceneNode& copy = scene().Instantiate(t, nullptr);
  EXPECT_TRUE(copy.MayHandle(kHookFrame));
  EXPECT_FALSE(copy.MayHandle(kHookTrigger));
  ASSERT_EQ(copy.ChildCount(), 1u);
  EXPECT_FALSE(copy.Children()[0]->MayHandle(kHookFrame));

  scene().DestroyImmediate(&r);
  EXPECT_FALSE(a.MayHandle(kHookFrame));
}

TEST_F(SceneGraphTest, ClassLookupsMatchTheLanguagesCast) {
  auto& a = scene().CreateNode("a");
  Round& round = a.AddComponent<Round>();
  Marked& marked = a.AddComponent<Marked>();
  Square& square = a.AddComponent<Square>();
  auto& b = scene().CreateNode("b");
  b.AddComponent<Round>();
  [&]<int... N>(std::integer_sequence<int, N...>) { (b.AddComponent<Many<N>>(), ...); }
  (std::make_integer_sequence<int, 40>());
  for (int ask = 0; ask < 2; ++ask) {
    EXPECT_EQ(a.GetComponent<Shape>(), &round);
    EXPECT_EQ(a.GetComponents<Shape>(), (std::vector<Shape*>{&round, &marked, &square}));
    EXPECT_EQ(a.GetComponent<Square>(), &square);
    ASSERT_EQ(a.GetComponent<Tagged>(), static_cast<Tagged*>(&marked));
    EXPECT_EQ(a.GetComponent<Tagged>()->tag, 7);
    EXPECT_EQ(b.GetComponent<Square>(), nullptr);
    EXPECT_EQ(b.GetComponent<Tagged>(), nullptr);
    EXPECT_EQ(b.GetComponents<Component>().size(), 41u);
    EXPECT_NE(b.GetComponent<Many<39>>(), nullptr);
    EXPECT_EQ(b.GetComponent<Many<39>>(), b.Components().back().get());
    EXPECT_EQ(scene().FindAll<Shape>().size(), 4u);
  }
}

TEST_F(SceneGraphTest, TagLookupFollowsEveryChangeBetweenAsks) {
  // Asked before and after each change: a kept answer must never go stale.
  auto& a = scene().CreateNode("a");
  auto& b = scene().CreateNode("b");
  auto& off = scene().CreateNode("off");
  off.SetActive(false);
  auto tagged = [&] { return scene().FindAllWithTag("Cam"); };
  using Nodes = std::vector<SceneNode*>;
  EXPECT_EQ(tagged(), Nodes{});
  a.SetTag("Cam");
  EXPECT_EQ(tagged(), Nodes{&a});
  b.SetTag("Cam");
  EXPECT_EQ(tagged(), (Nodes{&a, &b}));
  a.SetTag("Other");
  EXPECT_EQ(tagged(), Nodes{&b});
  b.SetParent(&off);  // under a switched-off node
  EXPECT_EQ(tagged(), Nodes{});
  b.SetParent(nullptr);
  b.SetActive(false);
  EXPECT_EQ(tagged(), Nodes{});
  b.SetActive(true);
  auto& c = scene().CreateNode("c");
  c.SetTag("Cam");
  EXPECT_EQ(tagged(), (Nodes{&b, &c}));
  scene().Destroy(&b);  // marked: gone from lookups at once
  EXPECT_EQ(tagged(), Nodes{&c});
  Frames(1);
  EXPECT_EQ(tagged(), Nodes{&c});
  scene().DestroyImmediate(&c);
  EXPECT_EQ(tagged(), Nodes{});
  auto& d = scene().CreateNode("d");
  d.SetTag("Cam");
  EXPECT_EQ(scene().FindWithTag("Cam"), &d);
  scene().LoadNow([](Scene&) {});
  EXPECT_EQ(tagged(), Nodes{});
}

TEST_F(SceneGraphTest, FindAllFollowsComponentsMadeAndLostBetweenAsks) {
  // Asked before and after each change, across the end of frames that close
  // up the component list: never a stale or a missing component.
  auto& a = scene().CreateNode("a");
  auto& b = scene().CreateNode("b");
  Recorder& ra = a.AddComponent<Recorder>();
  using Found = std::vector<Recorder*>;
  EXPECT_EQ(scene().FindAll<Recorder>(), Found{&ra});
  Recorder& rb = b.AddComponent<Recorder>();
  a.AddComponent<Holder>();  // another class in between
  EXPECT_EQ(scene().FindAll<Recorder>(), (Found{&ra, &rb}));
  rb.SetEnabled(false);
  EXPECT_EQ(scene().FindAll<Recorder>(), Found{&ra});
  rb.SetEnabled(true);
  a.SetActive(false);
  EXPECT_EQ(scene().FindFirst<Recorder>(), &rb);
  a.SetActive(true);
  scene().Destroy(&ra);
  EXPECT_EQ(scene().FindAll<Recorder>(), Found{&rb});
  Frames(1);  // ra is deleted and the list closed up
  EXPECT_EQ(scene().FindAll<Recorder>(), Found{&rb});
  Recorder& rc = a.AddComponent<Recorder>();
  EXPECT_EQ(scene().FindAll<Recorder>(), (Found{&rb, &rc}));
  scene().DestroyImmediate(&b);
  EXPECT_EQ(scene().FindAll<Recorder>(), Found{&rc});
  Frames(1);
  EXPECT_EQ(scene().FindAll<Recorder>(), Found{&rc});
  EXPECT_EQ(scene().FindAll<Holder>().size(), 1u);
  // Made since the last ask, on either side of holes the close-up removes:
  // the kept part moves with its components, the rest is still looked at.
  auto& c = scene().CreateNode("c");
  Recorder& rd = c.AddComponent<Recorder>();
  Recorder& gone = c.AddComponent<Recorder>();
  scene().Destroy(&gone);
  Recorder& re = a.AddComponent<Recorder>();
  Frames(1);
  EXPECT_EQ(scene().FindAll<Recorder>(), (Found{&rc, &rd, &re}));
  scene().Destroy(&rc);
  Frames(1);
  EXPECT_EQ(scene().FindAll<Recorder>(), (Found{&rd, &re}));
  EXPECT_EQ(scene().FindAll<Holder>().size(), 1u);
  scene().LoadNow([](Scene&) {});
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

TEST_F(SceneGraphTest, LiveChildrenLeaveOutTheOnesDestroyedThisFrame) {
  auto& parent = scene().CreateNode("arm");
  auto& first = scene().CreateNode("a", &parent);
  auto& second = scene().CreateNode("b", &parent);
  auto& third = scene().CreateNode("c", &parent);
  third.SetActive(false);
  scene().Destroy(first);
  EXPECT_EQ(parent.ChildCount(), 3u);  // still attached this frame
  EXPECT_EQ(parent.LiveChildren(), (std::vector<SceneNode*>{&second, &third}));
  Frames(1);
  EXPECT_EQ(parent.LiveChildren(), parent.Children());
}

TEST_F(SceneGraphTest, DelayedDestroyWaitsItsTime) {
  Ref<SceneNode> ref(scene().CreateNode("later"));
  scene().Destroy(ref.Get(), 0.5f);
  SimulateFor(0.4);
  EXPECT_TRUE(ref);
  SimulateFor(0.2);
  EXPECT_FALSE(ref);
}

TEST_F(SceneGraphTest, DelayedDestroyAskedInAFrameCountsFromThatFrame) {
  Frames(4, 0.25f);  // game time 1
  auto& n = scene().CreateNode("fuse");
  n.AddComponent<DelayedSelfDestroy>().delay = 0.5f;
  Ref<SceneNode> ref(n);
  Frames(1, 0.25f);  // 1.25: the destroy is asked for here
  Frames(1, 0.25f);  // 1.5: only a quarter second later
  EXPECT_TRUE(ref);
  Frames(1, 0.25f);  // 1.75
  EXPECT_FALSE(ref);
}

TEST_F(SceneGraphTest, NodesMadeByTeardownHooksAreTornDownToo) {
  // Enough roots that the ones the hooks add move the list in memory.
  for (int i = 0; i < 40; ++i) scene().CreateNode("leaver").AddComponent<LeavesMarker>().journal = &j;
  Frames(1);
  scene().Clear();
  EXPECT_EQ(std::count(j.begin(), j.end(), "marker:destroy"), 40);
  EXPECT_EQ(scene().NodeCount(), 0u);
}

TEST_F(SceneGraphTest, CopyPlacedInsideItsOriginalCopiesTheOriginalAsItWas) {
  auto& a = scene().CreateNode("a");
  auto& b = scene().CreateNode("b", &a);
  auto& h = a.AddComponent<Holder>();
  h.child = Ref<SceneNode>(b);
  for (SceneNode* parent : {&a, &b}) {
    const size_t before = scene().NodeCount();
    SceneNode& copy = scene().Instantiate(a, parent);
    EXPECT_EQ(scene().NodeCount(), before + 2) << parent->Name();
    ASSERT_EQ(copy.ChildCount(), 1u);
    EXPECT_EQ(copy.Child(0)->ChildCount(), 0u);
    EXPECT_EQ(copy.GetComponent<Holder>()->child.Get(), copy.Child(0));
    scene().DestroyImmediate(&copy);
  }
}

TEST_F(SceneGraphTest, ANodeSwitchedOffByAnEnableHookHearsNoEnable) {
  auto& root = scene().CreateNode("root");
  auto& first = scene().CreateNode("first", &root);
  auto& second = scene().CreateNode("second", &root);
  first.AddComponent<SwitchesOff>().target = Ref<SceneNode>(second);
  auto& r = second.AddComponent<Recorder>();
  r.journal = &j;
  r.tag = "s";
  second.SetActive(true);
  root.SetActive(false);
  second.SetActive(true);  // its own flag back on; the root keeps it off
  j.clear();
  root.SetActive(true);  // first's hook switches second off on the way
  EXPECT_FALSE(second.ActiveInHierarchy());
  EXPECT_TRUE(j.empty()) << j.front();
  second.SetActive(true);
  EXPECT_EQ(j, (std::vector<std::string>{"s:enable"}));
}

TEST_F(SceneGraphTest, SiblingOrderHoldsForRootsChildrenAndTemplates) {
  auto& root = scene().CreateNode("root");
  auto& k0 = scene().CreateNode("k0", &root);
  auto& k1 = scene().CreateNode("k1", &root);
  auto& t0 = scene().CreateTemplate("t0");
  auto& t1 = scene().CreateTemplate("t1");
  for (SceneNode* first : {&k0, &t0}) {
    SceneNode* second = first == &k0 ? &k1 : &t1;
    EXPECT_EQ(second->SiblingIndex(), 1u) << second->Name();
    second->SetSiblingIndex(0);
    EXPECT_EQ(second->SiblingIndex(), 0u) << second->Name();
    EXPECT_EQ(first->SiblingIndex(), 1u) << first->Name();
  }
  EXPECT_EQ(root.SiblingIndex(), 0u);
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

// Leaves a node behind when it goes, as an effect burst might.
class Spawner final : public Component {
  INKFIST_COMPONENT(Spawner)
 public:
  void OnDestroy() override { GetScene().CreateNode("debris"); }
};

TEST_F(SceneGraphTest, NodesMadeWhileASceneUnloadsDoNotCarryOver) {
  Scene::Register(91, "empty-test", [](Scene&) {});
  scene().CreateNode("spawner").AddComponent<Spawner>();
  Frames(1);
  scene().LoadNow(91);
  EXPECT_EQ(scene().Find("debris"), nullptr);
  EXPECT_EQ(scene().NodeCount(), 0u);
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
