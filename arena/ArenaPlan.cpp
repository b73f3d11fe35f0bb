#include "arena/ArenaPlan.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTile = 2;

// The ground of a layout: a test for a tile centre, the depth the rings
// come from, and the half width of the grid searched.
struct Ground {
  std::function<bool(Vec2)> solid;
  // Open ground inside the arena (a hole) rather than the sky round it.
  std::function<bool(Vec2)> hole;
  // The distance from a point on the ground to its piece's rim, in world
  // units; larger is safer.
  std::function<float(Vec2)> depth;
  float half;
};

Ground GroundOf(ArenaPlan::Layout l) {
  switch (l) {
    case ArenaPlan::Layout::Round: {
      constexpr float r = 14.5f;
      return {[](Vec2 p) { return glm::length(p) <= r; }, nullptr, [](Vec2 p) { return r - glm::length(p); }, 15};
    }
    case ArenaPlan::Layout::Ring: {
      // A broad ring round a hole: the rim crumbles from the outside in,
      // and the hole's edge is a second edge from the start.
      constexpr float outer = 15, inner = 2.9f;
      return {[](Vec2 p) {
                const float d = glm::length(p);
                return d <= outer && d >= inner;
              },
              [](Vec2 p) { return glm::length(p) < inner; }, [](Vec2 p) { return outer - glm::length(p); }, 16};
    }
    case ArenaPlan::Layout::Islands: {
      // Two round islands, one near and one far along z, and a bridge two
      // tiles wide between them. They crumble toward the line between
      // their middles, so the bridge goes last and the ground stays one
      // piece: nobody walks off toward a fighter on ground they can no
      // longer reach.
      constexpr float cz = 11, r = 9, bridge = 2.1f;
      auto island = [](Vec2 p) { return std::min(glm::length(p - Vec2(0, -cz)), glm::length(p - Vec2(0, cz))); };
      auto spine = [=](Vec2 p) { return glm::length(p - Vec2(0, std::clamp(p.y, -cz, cz))); };
      return {[=](Vec2 p) { return island(p) <= r || (std::abs(p.x) <= bridge && std::abs(p.y) <= cz); }, nullptr,
              [=](Vec2 p) { return r - spine(p); }, 20};
    }
    case ArenaPlan::Layout::Square:
      break;
  }
  constexpr float half = 13;  // 13 tiles a side
  return {[](Vec2 p) { return std::abs(p.x) < half && std::abs(p.y) < half; }, nullptr,
          [](Vec2 p) { return half - std::max(std::abs(p.x), std::abs(p.y)); }, half};
}

}  // namespace

std::string_view ArenaPlan::Name(Layout l) {
  switch (l) {
    case Layout::Square:
      return "square";
    case Layout::Round:
      return "round";
    case Layout::Ring:
      return "ring";
    case Layout::Islands:
      return "islands";
  }
  return "square";
}

ArenaPlan ArenaPlan::Make(Layout layout, int computerFighters) {
  const int n = std::clamp(computerFighters, 1, 12);
  ArenaPlan plan;
  plan.layout = layout;
  plan.tileSize = kTile;
  const Ground g = GroundOf(layout);

  // The grid: tile centres every kTile, one tile on the middle.
  const int cells = int(std::ceil(g.half / kTile));
  std::vector<std::pair<Vec2, float>> cellsOnGround;
  for (int i = -cells; i <= cells; ++i)
    for (int j = -cells; j <= cells; ++j) {
      const Vec2 c(float(i) * kTile, float(j) * kTile);
      if (!g.solid(c)) continue;
      const float d = std::max(g.depth(c), 0.0f);
      cellsOnGround.emplace_back(c, d);
    }
  for (const auto& [c, d] : cellsOnGround) {
    const int ring = int(std::floor(d / kTile));
    unsigned kerbs = 0;
    if (g.hole) {
      const std::pair<Vec2, ArenaPlan::Side> sides[] = {{{kTile, 0}, kPlusX}, {{-kTile, 0}, kMinusX},
                                                         {{0, kTile}, kPlusZ}, {{0, -kTile}, kMinusZ}};
      for (const auto& [d2, side] : sides)
        if (!g.solid(c + d2) && g.hole(c + d2)) kerbs |= side;
    }
    plan.tiles.push_back({c, ring, kerbs});
    plan.rings = std::max(plan.rings, ring + 1);
  }

  // Starts: the player on the near rim, the others fanned over the far
  // side (wider for more fighters), every one on solid ground. The player
  // walks in at its first stroke; one who never draws stands on the first
  // ring to fall.
  switch (layout) {
    case Layout::Islands: {
      // The player on the near island's rim, walking toward the bridge;
      // the others round both islands, most on the far one.
      plan.playerStart = {0, 0, -20};
      plan.areaCenter = {0, 0, 0};
      const int near = n / 3, far = n - near;
      for (int i = 0; i < far; ++i) {
        const float a = 2 * kPi * (float(i) + 0.5f) / float(far);
        plan.starts.emplace_back(4.5f * std::sin(a), 0, 11 + 4.5f * std::cos(a));
      }
      // On the player's island, round its far side (toward the bridge).
      for (int i = 0; i < near; ++i) {
        const float a = kPi * (-0.5f + (float(i) + 0.5f) / float(near));
        plan.starts.emplace_back(4.5f * std::sin(a), 0, -11 + 4.5f * std::cos(a));
      }
      break;
    }
    default: {
      const float ring = layout == Layout::Ring ? 9.5f : 9;
      plan.playerStart = {0, 0, layout == Layout::Square ? -12 : -14};
      plan.areaCenter = {0, 0, 0};
      const float span = std::min(0.9f + 0.12f * float(std::max(n - 5, 0)), 1.4f);
      for (int i = 0; i < n; ++i) {
        const float t = n > 1 ? float(i) / float(n - 1) : 0.5f;
        const float a = kPi * (0.5f - span / 2 + span * t);  // about +z, the far side
        plan.starts.emplace_back(std::cos(a) * ring, 0, std::sin(a) * ring);
      }
      break;
    }
  }
  return plan;
}

const ArenaPlan::Tile* ArenaPlan::TileAt(Vec2 xz) const {
  const float h = tileSize / 2;
  for (const Tile& t : tiles)
    if (std::abs(xz.x - t.at.x) <= h && std::abs(xz.y - t.at.y) <= h) return &t;
  return nullptr;
}

float ArenaPlan::HalfExtent() const {
  float m = 0;
  for (const Tile& t : tiles) m = std::max({m, std::abs(t.at.x), std::abs(t.at.y)});
  return m + tileSize / 2;
}
