#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/commands/ColliderDebugView.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "support/TestEngine.h"

namespace {

struct Edge {
  Vec3 a, b;
  bool trigger;
};

class ColliderDebugViewTest : public EngineTest {
 protected:
  // The edges the view's switched-on line renderers show.
  std::vector<Edge> Shown(const ColliderDebugView& view) {
    std::vector<Edge> out;
    for (LineRenderer* lr : view.Node().GetComponents<LineRenderer>()) {
      if (!lr->Enabled()) continue;
      EXPECT_TRUE(lr->useWorldSpace);
      EXPECT_TRUE(lr->material && lr->material->unlit);
      EXPECT_EQ(lr->points.size(), 2u);
      if (lr->points.size() == 2)
        out.push_back({lr->points[0], lr->points[1], lr->material == view.triggerMaterial});
    }
    return out;
  }

  // The edges of an axis-aligned box with these corners, each once, in
  // either direction: 4 along each axis, each as long as the box is.
  static void ExpectBox(const std::vector<Edge>& edges, const Vec3& lo, const Vec3& hi) {
    int found = 0;
    for (const Edge& e : edges) {
      bool inside = true;
      for (const Vec3& p : {e.a, e.b})
        for (int k = 0; k < 3; ++k)
          inside = inside && (std::abs(p[k] - lo[k]) < 1e-4f || std::abs(p[k] - hi[k]) < 1e-4f);
      if (!inside) continue;
      Vec3 d = glm::abs(e.b - e.a);
      int axes = 0;
      for (int k = 0; k < 3; ++k)
        if (d[k] > 1e-4f) {
          ++axes;
          EXPECT_NEAR(d[k], hi[k] - lo[k], 1e-4f);
        }
      EXPECT_EQ(axes, 1);
      ++found;
    }
    EXPECT_EQ(found, 12) << "box from " << lo.x << "," << lo.y << "," << lo.z;
  }
};

TEST_F(ColliderDebugViewTest, DrawsTwelveEdgesPerBoxFollowsMovesAndReusesItsLines) {
  SceneNode& ground = scene().CreateNode("ground");
  ground.AddComponent<BoxCollider>().SetSize(Vec3(4, 1, 2));
  SceneNode& zone = scene().CreateNode("zone");
  zone.SetPosition(Vec3(0, 10, 0));
  zone.AddComponent<BoxCollider>().SetTrigger(true);
  SceneNode& mover = scene().CreateNode("mover");
  mover.SetPosition(Vec3(-5, 0, 0));
  mover.AddComponent<RigidBody>().SetKinematic(true);
  mover.AddComponent<BoxCollider>().SetSize(Vec3(1, 2, 4));
  ColliderDebugView& view = ColliderDebugView::Install(*engine);
  EXPECT_EQ(&ColliderDebugView::Install(*engine), &view);
  Frames(3);

  std::vector<Edge> edges = Shown(view);
  ASSERT_EQ(view.EdgeCount(), 36);
  ASSERT_EQ(edges.size(), 36u);
  EXPECT_EQ(std::count_if(edges.begin(), edges.end(), [](const Edge& e) { return e.trigger; }), 12);
  ExpectBox(edges, Vec3(-2, -0.5f, -1), Vec3(2, 0.5f, 1));
  ExpectBox(edges, Vec3(-0.5f, 9.5f, -0.5f), Vec3(0.5f, 10.5f, 0.5f));
  ExpectBox(edges, Vec3(-5.5f, -1, -2), Vec3(-4.5f, 1, 2));

  // The moved body turns a quarter about y: its long side now lies along x.
  mover.SetPosition(Vec3(6, 3, 0));
  mover.SetEulerAngles(Vec3(0, 90, 0));
  Frames(3);
  ExpectBox(Shown(view), Vec3(4, 2, -0.5f), Vec3(8, 4, 0.5f));

  // Fewer boxes switch lines off; the pool does not grow again.
  size_t pool = view.PoolSize();
  scene().Destroy(zone);
  Frames(3);
  EXPECT_EQ(view.EdgeCount(), 24);
  EXPECT_EQ(Shown(view).size(), 24u);
  EXPECT_EQ(view.PoolSize(), pool);
  for (int i = 0; i < 5; ++i) {
    SceneNode& box = scene().CreateNode("box");
    box.AddComponent<BoxCollider>();
    Frames(2);
    EXPECT_EQ(view.EdgeCount(), 36);
    scene().Destroy(box);
    Frames(2);
  }
  EXPECT_EQ(view.PoolSize(), pool);

  // A new scene keeps the view, which shows the new scene's boxes only.
  scene().LoadNow([](Scene& s) { s.CreateNode("floor").AddComponent<BoxCollider>().SetSize(Vec3(2)); });
  Frames(3);
  ASSERT_EQ(scene().FindFirst<ColliderDebugView>(), &view);
  EXPECT_EQ(view.EdgeCount(), 12);
  ExpectBox(Shown(view), Vec3(-1), Vec3(1));
}

}  // namespace
