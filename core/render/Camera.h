#pragma once
// A perspective camera. It looks along its node's +z with +y up; screen
// pixels have their origin bottom-left, y up, over the whole window.

#include "core/math/Math.h"
#include "core/scene/Component.h"

class Camera final : public Component {
  INKFIST_COMPONENT(Camera)
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Rgba background{0.55f, 0.78f, 0.95f, 1};
  // Shade the background from a deeper blue at the top to a paler tone at
  // the horizon (a plain fill when off).
  bool skyGradient = true;
  // Distance fog toward fogColor, from fogStart to fogEnd (world units).
  bool fog = false;
  Rgba fogColor{0.72f, 0.86f, 0.97f, 1};
  float fogStart = 30;
  float fogEnd = 120;
  // Darkening toward the screen corners, 0 (none) to 1.
  float vignette = 0;
  // The point of the screen (a share of it, 0,0 bottom-left) the camera's
  // axis goes through: the middle by default. Moving it up frames what the
  // camera looks at higher on the screen, as a shifted lens would, without
  // turning or moving the camera (the view over a panel that covers the
  // lower screen). The field of view is the angle the screen's height
  // spans either way.
  Vec2 viewCenter{0.5f, 0.5f};

  // The main camera of `scene`: the first enabled camera on an active node
  // tagged "MainCamera"; nullptr when it has none.
  static Camera* Main(const Scene& scene);

  // Screen point (x, y in pixels; z = distance along the camera's forward
  // axis) to world, and back (z of the result is that distance).
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  // A ray from the camera through the screen point: origin, unit direction.
  void ScreenPointToRay(const Vec2& screen, Vec3& origin, Vec3& direction) const;

  Vec2 ScreenSize() const;
  float Aspect() const;
  // For the renderer: world to GL eye space (which looks along -z), and
  // the GL projection.
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
};
