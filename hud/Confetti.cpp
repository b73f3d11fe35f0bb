/*
 * Throws a burst of small screen-layer images on the Won beat and moves them by hand. Burst
 * creates the nodes and appends an entry for each to flying_; OnFrame steps those entries,
 * destroys nodes that have dropped below the screen and then erases entries whose node is gone.
 * Both scale distances by the screen's short side over 1080, so a 720-pixel side gives two thirds
 * of the size and speed.
 */
#include "hud/Confetti.h"

#include <algorithm>
#include <cmath>

#include "core/engine/Engine.h"
#include "core/scene/Scene.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "match/UiManager.h"

namespace {
constexpr float kReference = 1080;
const Rgba kColours[] = {{0.98f, 0.36f, 0.36f, 1}, {1.0f, 0.82f, 0.22f, 1}, {0.34f, 0.84f, 0.42f, 1},
                         {0.36f, 0.58f, 0.98f, 1}, {0.86f, 0.44f, 0.96f, 1}, {1, 1, 1, 1}};
}  // namespace

void Confetti::OnStart() {
  Ref<Confetti> self(this);
  beats_ = UiManager::onBeat.In(GetScene()).Subscribe([self](UiManager::Beat beat) {
    if (self && beat == UiManager::Beat::Won) self->Burst();
  });
}

// Does nothing without a container. A repeated call adds to the pieces already in the air.
void Confetti::Burst() {
  SceneNode* box = container.Get();
  if (!box) return;
  const Vec2 screen = GetEngine().input.ScreenSize();
  const float u = std::min(screen.x, screen.y) / kReference;
  for (int i = 0; i < pieces; ++i) {
    SceneNode& n = GetScene().CreateNode("Confetto", box);
    const Vec2 size = Vec2(rng_.Range(18.0f, 30.0f), rng_.Range(28.0f, 46.0f)) * u;
    n.AddComponent<UIRect>().size = size;
    UIImage& img = n.AddComponent<UIImage>();
    img.shape = rng_.Range(0, 4) == 0 ? UIImage::Shape::Circle : UIImage::Shape::Rect;
    // The upper bound has to be exclusive: with six colours, an index of 6 would read past the
    // array.
    img.color = kColours[size_t(rng_.Range(0, int(std::size(kColours))))];
    img.raycastTarget = false;
    Piece p;
    p.node = &n;
    // Two fountains from the lower corners, toward the middle and up.
    const bool left = i % 2 == 0;
    const Vec2 from(left ? screen.x * 0.08f : screen.x * 0.92f, screen.y * 0.18f);
    n.SetPosition(Vec3(from, 0));
    const float a = glm::radians(rng_.Range(62.0f, 88.0f));
    const float speed = rng_.Range(1500.0f, 2500.0f) * u;
    p.velocity = Vec2((left ? 1 : -1) * std::cos(a), std::sin(a)) * speed;
    p.spin = rng_.Range(-540.0f, 540.0f);
    p.angle = rng_.Range(0.0f, 360.0f);
    p.flutter = rng_.Range(0.0f, 6.28f);
    flying_.push_back(p);
  }
}

void Confetti::OnFrame() {
  if (flying_.empty()) return;
  const float dt = GetEngine().clock.frameDeltaTime;
  const Vec2 screen = GetEngine().input.ScreenSize();
  const float u = std::min(screen.x, screen.y) / kReference;
  for (Piece& p : flying_) {
    SceneNode* n = p.node.Get();
    if (!n) continue;
    // Heavy drag: paper soon drifts down at its own slow speed, swaying.
    p.velocity.y -= 2600 * u * dt;
    // The exponential makes the drag independent of frame rate. Gravity against drag alone would
    // level off near 2600 / 2.2, about 1180 units a second, so the clamp below is what sets the
    // slow fall.
    p.velocity *= std::exp(-2.2f * dt);
    p.velocity.y = std::max(p.velocity.y, -260 * u);
    p.flutter += dt * 5;
    const Vec2 sway(std::sin(p.flutter) * 90 * u, 0);
    p.angle += p.spin * dt;
    const Vec3 at = n->Position() + Vec3((p.velocity + sway) * dt, 0);
    n->SetPosition(at);
    n->SetLocalEulerAngles({0, 0, p.angle});
    // Turning over: the piece narrows and widens as it flips.
    n->SetLocalScale(Vec3(std::max(0.15f, std::abs(std::cos(p.flutter * 0.7f))), 1, 1));
    // The margin of 60 exceeds the 55-unit diagonal of the largest piece (30 by 46), so a piece is
    // out of sight at any turn. Clearing the Ref leaves the erase until after the loop, which is
    // still walking the vector.
    if (at.y < -60 * u) {
      GetScene().Destroy(n);
      p.node = {};
    }
  }
  flying_.erase(std::remove_if(flying_.begin(), flying_.end(), [](const Piece& p) { return !p.node; }),
                flying_.end());
}
