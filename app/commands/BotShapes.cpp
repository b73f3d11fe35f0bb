#include "app/commands/BotShapes.h"

#include <cmath>

namespace {

// Points one unit apart, measured along the polyline through `corners`.
std::vector<Vec2> Walk(std::initializer_list<Vec2> corners) {
  std::vector<Vec2> out;
  const Vec2* prev = nullptr;
  float walked = 0, next = 0;  // distance along the line so far, and to the next point
  for (const Vec2& c : corners) {
    if (prev) {
      const float len = glm::length(c - *prev);
      for (; next <= walked + len + 1e-4f; next += 1) out.push_back(*prev + (c - *prev) * ((next - walked) / len));
      walked += len;
    } else {
      out.push_back(c);
      next = 1;
    }
    prev = &c;
  }
  return out;
}

// `n` points along a circle arc about `centre` of `radius`, from angle
// `from` to `to` (radians).
std::vector<Vec2> Arc(Vec2 centre, float radius, float from, float to, int n) {
  std::vector<Vec2> out;
  for (int i = 0; i < n; ++i) {
    const float a = from + (to - from) * float(i) / float(n - 1);
    out.push_back(centre + radius * Vec2(std::cos(a), std::sin(a)));
  }
  return out;
}

std::vector<Vec2> Straight(int n, Vec2 dir) {
  std::vector<Vec2> out;
  for (int i = 0; i < n; ++i) out.push_back(float(i) * dir);
  return out;
}

std::vector<Vec2> Hook() {
  // A 22-unit shaft and a tight curl of radius 3.5 that turns down and
  // back under it, staying clear of the floor.
  std::vector<Vec2> out = Straight(22, {1, 0});
  const float pi = 3.14159265f;
  for (const Vec2& p : Arc({21, -3.5f}, 3.5f, pi / 2 - 0.3f, -pi / 2 - 0.5f, 12)) out.push_back(p);
  return out;
}

std::vector<BotShape> Build() {
  const float pi = 3.14159265f;
  std::vector<BotShape> t;
  // Long zig-zag: 64 points in legs of six up and six down.
  t.push_back({"zigzag", BotShape::Kind::Stroke,
               Walk({{0, 0}, {4, 4}, {8, -4}, {12, 4}, {16, -4}, {20, 4}, {24, -4}, {28, 4}, {32, -4}, {36, 4}}), 0});
  t.push_back({"bar", BotShape::Kind::Stroke, Straight(45, {1, 0}), 0});
  t.push_back({"hook", BotShape::Kind::Stroke, Hook(), 0});
  t.push_back({"library", BotShape::Kind::Library, {}, 0});
  // A half circle of radius 10, bulging upward.
  t.push_back({"arc", BotShape::Kind::Stroke, Arc({10, 0}, 10, pi, 0, 32), 0});
  t.push_back({"none", BotShape::Kind::None, {}, 0});
  t.push_back({"down", BotShape::Kind::Stroke, Straight(30, {0, -1}), 0});
  t.push_back({"stub", BotShape::Kind::Stroke, Straight(5, {1, 0}), 0});
  // A quick flick across the whole panel: a bar the finger crosses at six
  // points a frame, while the panel commits one point a frame.
  t.push_back({"flick", BotShape::Kind::Stroke, Straight(60, {1, 0}), 6});
  return t;
}

}  // namespace

namespace BotShapes {

const std::vector<BotShape>& All() {
  static const std::vector<BotShape> table = Build();
  return table;
}

const BotShape* Find(std::string_view name) {
  for (const BotShape& s : All())
    if (s.name == name) return &s;
  return nullptr;
}

std::string Names() {
  std::string out;
  for (const BotShape& s : All()) {
    if (!out.empty()) out += ", ";
    out += s.name;
  }
  return out;
}

}  // namespace BotShapes
