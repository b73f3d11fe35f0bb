#include "core/render/Camera.h"

#include "core/engine/Engine.h"

Camera* Camera::Main(const Scene& scene) {
  // Asked many times a frame (every sound placed, every label): the
  // cameras are few and kept by class, while the tag walk covers the whole
  // scene whenever a node comes or goes. Only a scene with more than one
  // tagged camera needs the walk, for its depth-first order.
  Camera* found = nullptr;
  for (Camera* c : scene.FindAll<Camera>()) {
    if (c->Node().Tag() != "MainCamera") continue;
    if (found) {
      found = nullptr;
      for (SceneNode* n : scene.FindAllWithTag("MainCamera"))
        if (auto* cam = n->GetComponent<Camera>(); cam && cam->Enabled()) return cam;
      return nullptr;
    }
    found = c;
  }
  return found;
}

Vec2 Camera::ScreenSize() const {
  const Engine* e = GetScene().GetEngine();
  Vec2 s = e ? e->input.ScreenSize() : Vec2(1280, 720);
  return {std::max(1.0f, s.x), std::max(1.0f, s.y)};
}

float Camera::Aspect() const {
  Vec2 s = ScreenSize();
  return s.x / s.y;
}

Mat4 Camera::ViewMatrix() const {
  Mat4 world = math::Compose(Node().Position(), Node().Rotation(), Vec3(1));
  // Our cameras look along +z; GL's along -z. Mirroring z keeps +x on the
  // right of the screen.
  Mat4 flip = glm::scale(Mat4(1), Vec3(1, 1, -1));
  return flip * glm::inverse(world);
}

namespace {
// The axis's offset from the screen's middle in GL's -1..1 units; zero for
// a centred camera. Not finite numbers count as the middle.
Vec2 AxisOffset(Vec2 viewCenter) {
  if (!math::IsFinite(viewCenter)) return Vec2(0);
  return glm::clamp(viewCenter, Vec2(0), Vec2(1)) * 2.0f - 1.0f;
}
}  // namespace

Mat4 Camera::ProjectionMatrix() const {
  Mat4 p = glm::perspective(fieldOfView * math::kDeg2Rad, Aspect(), nearClip, farClip);
  const Vec2 c = AxisOffset(viewCenter);
  if (c != Vec2(0)) p = glm::translate(Mat4(1), Vec3(c, 0)) * p;
  return p;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
  Vec2 size = ScreenSize();
  const Vec2 c = AxisOffset(viewCenter);
  float ndcX = s.x / size.x * 2 - 1 - c.x;
  float ndcY = s.y / size.y * 2 - 1 - c.y;
  float t = std::tan(fieldOfView * math::kDeg2Rad * 0.5f);
  Vec3 local(ndcX * t * Aspect() * s.z, ndcY * t * s.z, s.z);
  return Node().Position() + Node().Rotation() * local;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& w) const {
  Vec3 local = glm::inverse(Node().Rotation()) * (w - Node().Position());
  Vec2 size = ScreenSize();
  float t = std::tan(fieldOfView * math::kDeg2Rad * 0.5f);
  if (std::fabs(local.z) < 1e-9f) return {size.x * 0.5f, size.y * 0.5f, 0};
  const Vec2 c = AxisOffset(viewCenter);
  float ndcX = local.x / (local.z * t * Aspect()) + c.x;
  float ndcY = local.y / (local.z * t) + c.y;
  return {(ndcX + 1) * 0.5f * size.x, (ndcY + 1) * 0.5f * size.y, local.z};
}

void Camera::ScreenPointToRay(const Vec2& s, Vec3& origin, Vec3& direction) const {
  origin = Node().Position();
  direction = math::SafeNormalize(ScreenToWorldPoint(Vec3(s, 1)) - origin);
}
