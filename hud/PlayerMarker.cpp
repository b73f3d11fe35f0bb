#include "hud/PlayerMarker.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/engine/Engine.h"
#include "core/render/Camera.h"
#include "core/render/Material.h"
#include "core/render/Mesh.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/scene/Scene.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "match/UiManager.h"

namespace {

constexpr float kReference = 1080;  // the interface's short side, in reference units
const Rgba kMarkerFill{1.0f, 0.86f, 0.18f, 1};
const Rgba kMarkerEdge{0.10f, 0.12f, 0.24f, 1};
const Rgba kRingColor{1.0f, 0.93f, 0.45f, 1};

// A flat band between two radii in the xz plane, facing up, both sides.
MeshPtr RingMesh(float inner, float outer, int segments) {
  auto m = std::make_shared<Mesh>();
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * math::kPi * float(i) / float(segments);
    const Vec3 dir(std::cos(a), 0, std::sin(a));
    m->positions.push_back(dir * inner);
    m->positions.push_back(dir * outer);
    m->normals.push_back(math::kUp);
    m->normals.push_back(math::kUp);
    m->uv.emplace_back(float(i) / float(segments), 0);
    m->uv.emplace_back(float(i) / float(segments), 1);
  }
  for (int i = 0; i < segments; ++i) {
    const uint32_t a = uint32_t(2 * i), b = a + 1, c = a + 2, d = a + 3;
    m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
  }
  return m;
}

// One arm of the chevron: a rounded bar turned about its centre.
void Bar(Scene& s, SceneNode& parent, Vec2 at, float degrees) {
  SceneNode& n = s.CreateNode("Bar", &parent);
  n.SetLocalPosition(Vec3(at, 0));
  n.SetLocalEulerAngles({0, 0, degrees});
  n.AddComponent<UIRect>().size = {92, 34};
  UIImage& img = n.AddComponent<UIImage>();
  img.shape = UIImage::Shape::RoundedRect;
  img.cornerRadius = 17;
  img.color = kMarkerFill;
  img.borderWidth = 7;
  img.borderColor = kMarkerEdge;
  img.raycastTarget = false;
}

}  // namespace

PlayerMarker& PlayerMarker::Make(Scene& s, SceneNode& target, float footHeight) {
  SceneNode& ring = s.CreateNode("PlayerRing");
  ring.AddComponent<MeshFilter>().mesh = RingMesh(0.72f, 1.0f, 40);
  Material& look = ring.AddComponent<MeshRenderer>().MaterialInstance();
  look.color = kRingColor;
  look.unlit = true;
  ring.SetActive(false);

  // The chevron's tip is its node's origin: the bars meet just above it.
  SceneNode& chevron = s.CreateNode("PlayerMarker");
  chevron.AddComponent<UIRect>().size = {150, 110};
  Bar(s, chevron, {-28, 34}, -42);
  Bar(s, chevron, {28, 34}, 42);
  PlayerMarker& marker = chevron.AddComponent<PlayerMarker>();
  marker.target = &target;
  marker.ring = &ring;
  marker.chevron = &chevron;
  marker.footHeight = footHeight;
  return marker;
}

void PlayerMarker::OnCloned(const CloneMap& map) {
  map.Remap(target);
  map.Remap(ring);
  map.Remap(chevron);
}

void PlayerMarker::OnStart() {
  Ref<PlayerMarker> self(this);
  beats_ = UiManager::onBeat.In(GetScene()).Subscribe([self](UiManager::Beat beat) {
    if (self && (beat == UiManager::Beat::Won || beat == UiManager::Beat::Lost)) self->ended_ = true;
  });
}

void PlayerMarker::Show(bool on) {
  showing_ = on;
  if (SceneNode* r = ring.Get(); r && r->ActiveSelf() != on) r->SetActive(on);
  // The chevron's bars go, not its node: this component lives there.
  if (SceneNode* c = chevron.Get())
    for (SceneNode* bar : c->Children())
      if (bar->ActiveSelf() != on) bar->SetActive(on);
}

void PlayerMarker::OnLateFrame() {
  SceneNode* who = target.Get();
  const Camera* cam = Camera::Main(GetScene());
  if (ended_ || !who || who->IsDestroying() || !who->ActiveInHierarchy() || !cam) {
    Show(false);
    return;
  }
  time_ += GetEngine().clock.frameDeltaTime;
  const Mat4 toWorld = who->LocalToWorld();
  const float size = who->LossyScale().x;

  if (SceneNode* r = ring.Get()) {
    // A slow breath so it reads as a marker, not as part of the floor.
    const float breath = 1 + 0.06f * std::sin(time_ * 4.0f);
    r->SetPosition(Vec3(toWorld * Vec4(0, footHeight + 0.05f, 0, 1)));
    r->SetLocalScale(Vec3(size * breath, 1, size * breath));
  }

  bool onScreen = false;
  if (SceneNode* c = chevron.Get()) {
    const Vec3 head = cam->WorldToScreenPoint(Vec3(toWorld * Vec4(0, headHeight, 0, 1)));
    const Vec2 screen = cam->ScreenSize();
    onScreen = head.z > cam->nearClip && math::IsFinite(Vec2(head));
    if (onScreen) {
      const float u = std::min(screen.x, screen.y) / kReference;
      // Bobs a little above the name tag, pointing down at the fighter.
      const float bob = (10 + 10 * std::sin(time_ * 5.0f)) * u;
      Vec2 at(head.x, head.y + bob);
      at = glm::clamp(at, Vec2(40 * u), screen - Vec2(40 * u));  // stays on the screen
      c->SetPosition(Vec3(at, 0));
      c->SetLocalScale(Vec3(u));
    }
  }
  Show(onScreen);
}
