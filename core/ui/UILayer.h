#pragma once
// The user interface as the renderer and the pointer dispatch see it: every
// image and label on an active node, in hierarchy order (depth first over
// the scene's roots, a node before its children). Later elements draw on
// top and catch the pointer first.

#include <vector>

#include "core/math/Math.h"

class Scene;
class SceneNode;
class UICanvas;
class UIImage;
class UIText;

namespace UILayer {

struct Element {
  SceneNode* node = nullptr;
  UIImage* image = nullptr;  // enabled, or null
  UIText* text = nullptr;    // enabled, or null
  // The world-space canvas the element lies under; null on the screen layer.
  const UICanvas* worldCanvas = nullptr;
};

std::vector<Element> Collect(const Scene& scene);

// The node's rectangle in its own units: from its UIRect, else `fallback`
// in size around the node.
void LocalBox(const SceneNode& node, Vec2 fallback, Vec2& min, Vec2& max);

// Whether a screen point lies on a screen-layer element (its rectangle,
// turned and scaled with its node; circles and rounded corners count their
// shape).
bool Hits(const Element& e, Vec2 screenPoint);

}  // namespace UILayer
