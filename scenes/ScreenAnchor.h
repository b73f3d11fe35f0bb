#pragma once
// Keeps a piece of the screen-space user interface at its place on the
// screen whatever the window's shape: every frame the node goes to a point
// given as a share of the screen (0,0 bottom-left, 1,1 top-right) plus an
// offset, and takes the interface scale, so its children, laid out in
// reference units, keep their look and distance to that screen point. The
// scale is the smaller of screen / referenceSize (the same rule as a
// canvas), so a layout made for the short side reads the same upright and
// turned.
//
// The share and the scale are of the screen's safe area (the screen less
// the insets a notch or home bar takes, Input::SafeInsets), so anchored
// pieces stay clear of them; a node that fills the screen covers all of it.
//
// Put it on a node at the root of the screen layer, or under a parent that
// sits at the screen origin unscaled: the place is set in world pixels.

#include "core/math/Math.h"
#include "core/scene/Component.h"

class ScreenAnchor final : public Component {
  INKFIST_COMPONENT(ScreenAnchor)
 public:
  Vec2 anchor{0.5f, 0.5f};        // share of the safe area
  Vec2 offset{0, 0};              // from the anchor, reference units
  Vec2 referenceSize{1080, 1080};
  // Off: the node keeps its own scale (a node whose rectangle must stay in
  // pixels); the offset still counts in reference units.
  bool scaleNode = true;
  // The node's rectangle covers the whole screen (a shade behind a panel).
  bool fillScreen = false;

  // Screen pixels per reference unit for the current safe area.
  float Scale() const;
  // Places the node now; the frame hooks call it.
  void Apply();

  void OnCreate() override { Apply(); }
  void OnEnable() override { Apply(); }
  void OnFrame() override { Apply(); }
  void OnLateFrame() override { Apply(); }
};
