/*
 * Plays scripted sequences of hits, waits, falls and destructions on a fighter and checks that its
 * body gets its own colours back and is not left unlit. Each case runs in a freshly loaded scene,
 * and the colours recorded before its first step are the measure for what is checked afterwards.
 * Only a colour the script itself sets during the flash may replace a recorded one.
 */
#include "effects/HitFlash.h"

#include <string>
#include <vector>

#include "effects/EffectsFixture.h"

namespace {

enum class Do { Hit, HitOther, Wait, Fall, Recolour, DestroyFighter, DestroyFlash };
struct Step {
  Do what;
  // Read by Wait alone; the other steps leave it at 0.
  float seconds = 0;
};
struct Case {
  std::string name;
  std::vector<Step> steps;
  bool recoloured = false;  // the game changed the body colour during the flash
};

class HitFlashTest : public EffectsTest {};

TEST_F(HitFlashTest, BodyColourComesBackInEveryOrderOfEvents) {
  const Rgba red(0.9f, 0.1f, 0.1f, 1);
  const std::vector<Case> cases = {
      {"one hit runs out", {{Do::Hit}, {Do::Wait, 0.25f}}},
      {"a second hit during the flash", {{Do::Hit}, {Do::Wait, 0.05f}, {Do::Hit}, {Do::Wait, 0.05f}, {Do::Hit},
                                         {Do::Wait, 0.25f}}},
      {"many hits in one frame", {{Do::Hit}, {Do::Hit}, {Do::Hit}, {Do::Wait, 0.25f}}},
      {"the fighter falls during the flash", {{Do::Hit}, {Do::Fall}}},
      {"a hit, a fall, then time", {{Do::Hit}, {Do::Wait, 0.03f}, {Do::Hit}, {Do::Fall}, {Do::Wait, 0.25f}}},
      {"a fall with no flash", {{Do::Fall}, {Do::Wait, 0.25f}}},
      {"another fighter hit in between", {{Do::Hit}, {Do::HitOther}, {Do::Wait, 0.05f}, {Do::Hit}, {Do::Wait, 0.3f}}},
      {"the flash goes during the flash", {{Do::Hit}, {Do::DestroyFlash}, {Do::Wait, 0.05f}}},
      {"the game recolours during the flash", {{Do::Hit}, {Do::Recolour}, {Do::Wait, 0.25f}}, true},
      {"the fighter is destroyed during the flash", {{Do::Hit}, {Do::DestroyFighter}, {Do::Wait, 0.25f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading an empty scene clears out the fighters and flash of the previous case, so no case
    // inherits a flash still running.
    scene().LoadNow([](Scene&) {});
    FighterParts pa, pb;
    auto& a = Fighter<AiCharacter>("A", Vec3(0), &pa);
    auto& b = Fighter<AiCharacter>("B", Vec3(5, 0, 0), &pb);
    a.color = Rgba(0.2f, 0.4f, 0.9f, 1);
    b.color = Rgba(0.3f, 0.8f, 0.3f, 1);
    auto& flash = Add<HitFlash>("Flash");
    Frames(1);
    // Every part of the fighter as it stood before any hit.
    auto parts = [](SceneNode& root) { return root.GetComponentsInChildren<MeshRenderer>(); };
    std::vector<MeshRenderer*> body = parts(*pa.root);
    ASSERT_GT(body.size(), 1u);
    std::vector<Rgba> before;
    for (MeshRenderer* r : body) before.push_back(r->material->color);
    const Rgba otherBefore = pb.skin->material->color;
    // Held as Refs because a step may destroy the fighter or the flash, and the checks after the
    // loop must be able to tell.
    Ref<SceneNode> root(pa.root);
    Ref<HitFlash> flashRef(&flash);

    for (const Step& s : c.steps) {
      switch (s.what) {
        case Do::Hit:
          // No frame runs between the push and the two checks, so the flash has to start inside
          // the push event itself.
          Push(b, a);
          EXPECT_NE(pa.skin->material->color, before[0]);
          EXPECT_TRUE(pa.skin->material->unlit);
          break;
        case Do::HitOther: Push(a, b); break;
        case Do::Wait: SimulateFor(s.seconds); break;
        case Do::Fall: Fall(a, &b); break;
        case Do::Recolour: pa.skin->MaterialInstance().color = red; break;
        case Do::DestroyFighter: scene().Destroy(pa.root); break;
        case Do::DestroyFlash: scene().Destroy(&flash); break;
      }
      if (s.what == Do::Fall) {  // a fall restores at once
        for (size_t i = 0; i < body.size(); ++i) EXPECT_EQ(body[i]->material->color, before[i]) << i;
      }
    }
    // B is hit in one case only, and 0.35 s of waiting follow there (0.05 + 0.3); in the others it
    // must never have changed.
    EXPECT_EQ(pb.skin->material->color, otherBefore);
    EXPECT_FALSE(pb.skin->material->unlit);
    if (!root) continue;  // destroyed with its body: nothing left to restore
    // When the flash was destroyed there is nothing to ask, but the colours below are still
    // checked, after a wait of only 0.05 s.
    if (HitFlash* f = flashRef.Get()) {
      EXPECT_FALSE(f->Flashing(a));
    }
    for (size_t i = 0; i < body.size(); ++i) {
      // Recolour touches the skin alone, so the other parts must still return to their recorded
      // colours.
      const bool skin = body[i] == pa.skin;
      EXPECT_EQ(body[i]->material->color, c.recoloured && skin ? red : before[i]) << i;
      EXPECT_FALSE(body[i]->material->unlit) << i;
    }
  }
}

}  // namespace
