#pragma once
// A debug view of the physics world: every collider box drawn as thin
// lines, its 12 edges, solid boxes in one colour and triggers in another.
//
// Contract:
// - Lives on a node of its own, kept across scene loads (Install).
// - Each late frame it reads the boxes as the simulation holds them (the
//   poses of the last physics step) and lays one two-point line renderer
//   per edge, in world space, on its own node. Line renderers are reused
//   from frame to frame; those not needed this frame are switched off, so
//   the pool only grows to the largest number of edges seen.

#include <vector>

#include "core/render/LineRenderer.h"
#include "core/scene/Component.h"

class Engine;

class ColliderDebugView final : public Component {
  INKFIST_COMPONENT(ColliderDebugView)
 public:
  static constexpr int kEdgesPerBox = 12;

  // Makes the view on a new root node kept across scene loads, or returns
  // the one already there.
  static ColliderDebugView& Install(Engine& engine);

  float lineWidth = 0.03f;
  MaterialPtr solidMaterial = MakeUnlit(Rgba(1.0f, 0.85f, 0.1f, 1), "Collider (solid)");
  MaterialPtr triggerMaterial = MakeUnlit(Rgba(1.0f, 0.3f, 0.85f, 1), "Collider (trigger)");

  // Edges laid in the last late frame.
  int EdgeCount() const { return edges_; }
  // The line renderers made so far, in use or not.
  size_t PoolSize() const { return pool_.size(); }

  void OnLateFrame() override;
  void OnDisable() override;
  void OnCloned(const CloneMap& map) override;

 private:
  static MaterialPtr MakeUnlit(Rgba color, const char* name);
  LineRenderer& Line(size_t i);
  void SwitchOffFrom(size_t first);

  std::vector<Ref<LineRenderer>> pool_;
  int edges_ = 0;
};
