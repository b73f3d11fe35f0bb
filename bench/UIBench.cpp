// The user interface's per-frame CPU work: walking the scene for images and
// labels and turning them into triangles (text layout included).

#include <benchmark/benchmark.h>

#include <string>

#include "core/engine/Engine.h"
#include "core/render/Font.h"
#include "core/ui/UIGeometry.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"

// Builds a canvas of range(0) items, each with an image and a label, then times turning that
// unchanged scene into geometry; the engine, font and nodes are made before the loop, so their
// cost is not measured.
static void BM_UIGeometryHud(benchmark::State& state) {
  EngineConfig c;
  c.platform.volatilePreferences = true;
  Engine engine(c);
  auto font = Font::Default(engine.platform.AssetsDir());
  SceneNode& root = engine.scene.CreateNode("Canvas");
  root.AddComponent<UICanvas>();
  for (int i = 0; i < state.range(0); ++i) {
    SceneNode& n = engine.scene.CreateNode("Item", &root);
    // Ten items to a row, by integer division: item 23 lands at (300, 200).
    n.SetLocalPosition({float(i % 10) * 100, float(i / 10) * 100, 0});
    n.AddComponent<UIRect>().size = {90, 60};
    n.AddComponent<UIImage>().shape = UIImage::Shape::RoundedRect;
    n.AddComponent<UIText>().text = "KILLS " + std::to_string(i);
  }
  UIGeometry g;
  for (auto _ : state) {
    // One geometry object serves every pass, so it is emptied before each build.
    g.Clear();
    UIGeometryBuilder::Build(engine.scene, font.get(), g);
    benchmark::DoNotOptimize(g.screen.data());
  }
  // Counts items, not passes, so the rates at 20 and 200 compare directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UIGeometryHud)->Arg(20)->Arg(200);
