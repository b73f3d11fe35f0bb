#pragma once
// Soft blob shadows on the ground for everything that moves over it:
// fighters, their arms, loose arm pieces and coins. Each caster gets a dark
// soft ellipse straight below it on the ground's top face; the higher the
// caster, the smaller and fainter its shadow, so a shoved fighter's height
// reads at a glance. A caster below the top face or off its edge casts
// nothing.
//
// The ground is the box collider of `ground` (axis-aligned: its node is
// not turned). Every late frame, once everything has moved, this rebuilds
// the quads of the QuadBatch on its own node (the surface layer: drawn
// after the opaque world, before anything transparent). Casters are found
// among the scene's roots: a fighter (its body box and one blob per stretch
// of each arm), a loose piece (one blob per stretch), a coin (a round
// blob). A caster destroyed, switched off or on its way out casts nothing
// from that frame on. Nothing happens in headless runs.

#include "core/math/Math.h"
#include "core/scene/Component.h"

class BoxCollider;
class QuadBatch;
class SceneNode;

class BlobShadows final : public Component {
  INKFIST_COMPONENT(BlobShadows)
 public:
  Ref<SceneNode> ground;
  float darkness = 0.42f;    // opacity of a shadow right under its caster
  float fadeHeight = 9;      // height at which a shadow has gone
  float spread = 1.45f;      // shadow size against the caster's footprint
  float bodySpread = 2.2f;   // a fighter's body: its model is wider than its box
  float armStretch = 1.4f;   // world length of arm covered by one blob
  float lift = 0.015f;       // above the top face, with the batch's depth pull

  void OnStart() override;
  void OnLateFrame() override;

  // The ground's top face this frame: false when there is no ground box.
  bool Surface(float& top, Vec2& center, Vec2& half) const;
  // Rebuilds the shadows now (the late-frame hook does it every frame).
  void Rebuild();

 private:
  struct Ground {
    float top;
    Vec2 center, half;
  };
  // A shadow for a footprint centred at `at` (world), its half axes `u`
  // and `v` in the ground plane, `bottom` the caster's lowest height,
  // `scale` the shadow's size against the footprint at ground level.
  void Blob(const Ground& g, Vec3 at, Vec2 u, Vec2 v, float bottom, float scale);
  void Box(const Ground& g, const SceneNode& node, const BoxCollider& box, float scale);
  void Chain(const Ground& g, const SceneNode& arm);

  Ref<QuadBatch> batch_;
};
