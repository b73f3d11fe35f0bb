/*
 * Checks that one static object shared by a whole component class tracks a separate current
 * instance per scene, through replacement, withdrawal, loads and destruction.
 */
#include <gtest/gtest.h>

#include "core/scene/Scene.h"
#include "core/scene/SceneInstance.h"

namespace {

class Panel final : public Component {
  INKFIST_COMPONENT(Panel)
 public:
  static const SceneInstance<Panel> instance;
};
const SceneInstance<Panel> Panel::instance;

TEST(SceneInstance, EachSceneKeepsItsOwnAndAWithdrawOnlyClearsItself) {
  Scene a, b;
  EXPECT_FALSE(Panel::instance.In(a)) << "none before anything is published";
  Panel& first = a.CreateNode("first").AddComponent<Panel>();
  Panel& theirs = b.CreateNode("theirs").AddComponent<Panel>();
  Panel::instance.Publish(first);
  Panel::instance.Publish(theirs);
  EXPECT_EQ(Panel::instance.In(a).Get(), &first);
  EXPECT_EQ(Panel::instance.In(b).Get(), &theirs);

  // A later instance takes the slot; the earlier one going leaves it there.
  Panel& second = a.CreateNode("second").AddComponent<Panel>();
  Panel::instance.Publish(second);
  Panel::instance.Withdraw(first);
  EXPECT_EQ(Panel::instance.In(a).Get(), &second);
  // The slot empties rather than falling back to first, which is still alive in a.
  Panel::instance.Withdraw(second);
  EXPECT_FALSE(Panel::instance.In(a));
  EXPECT_EQ(Panel::instance.In(b).Get(), &theirs);
}

TEST(SceneInstance, AKeptInstanceOutlivesALoadAndAGoneOneReadsAsNone) {
  Scene s;
  s.LoadNow([](Scene& sc) {
    SceneNode& kept = sc.CreateNode("kept");
    sc.DontDestroyOnLoad(kept);
    Panel::instance.Publish(kept.AddComponent<Panel>());
  });
  Panel* kept = Panel::instance.In(s).Get();
  // Stops the test here on null, since kept is dereferenced below.
  ASSERT_NE(kept, nullptr);
  // This load builds nothing, so a match below can only be the node kept from the first load.
  s.LoadNow([](Scene&) {});
  EXPECT_EQ(Panel::instance.In(s).Get(), kept);

  // No Withdraw comes first: destroying the node must be enough to empty the slot. The raw pointer
  // kept dangles afterwards.
  s.DestroyImmediate(&kept->Node());
  EXPECT_FALSE(Panel::instance.In(s));
}

}  // namespace
