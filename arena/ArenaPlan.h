#pragma once
// The ground plan of one arena: the floor's tiles, the order the rim
// crumbles in, and where the fighters start. Pure data, made by Make() for
// a layout and a number of computer fighters; the scene builds the nodes
// from it (CrumblingFloor).
//
// The floor is square tiles on a grid in the x-z plane, tops at y = 0. A
// tile's ring counts from the rim inward (0 falls first): it is the tile's
// distance in from the edge of its piece of ground, measured to the
// nearest heart (the middle of the piece), in tile widths. Every start
// point lies on solid ground; the computer fighters start at least a
// ring in from the rim, the player on the rim itself (it walks in once it
// has drawn its arms).

#include <string_view>
#include <vector>

#include "core/math/Math.h"

struct ArenaPlan {
  enum class Layout { Square, Round, Ring, Islands };
  static constexpr int kLayoutCount = 4;
  static std::string_view Name(Layout l);

  // Sides of a tile, for its kerbs.
  enum Side : unsigned { kPlusX = 1, kMinusX = 2, kPlusZ = 4, kMinusZ = 8 };
  struct Tile {
    Vec2 at{0};  // centre, in x and z
    int ring = 0;
    // Sides with a low kerb: the ring's tiles round its hole have one, so
    // a fighter walking at someone across the hole stops at the brink;
    // only a shove carries it over.
    unsigned kerbs = 0;
  };

  Layout layout = Layout::Square;
  float tileSize = 2;
  std::vector<Tile> tiles;
  int rings = 0;  // one more than the largest ring
  // Where the player starts and the point it walks toward at "GO!" (the
  // fighters' area centre).
  Vec3 playerStart{0};
  Vec3 areaCenter{0};
  // One per computer fighter.
  std::vector<Vec3> starts;

  // The plan of `layout` for `computerFighters` (clamped to 1..12).
  static ArenaPlan Make(Layout layout, int computerFighters);

  // The tile under the point (x, z), or none.
  const Tile* TileAt(Vec2 xz) const;
  // Half the width of the ground's bounding square: the extent the camera
  // and scenery work with.
  float HalfExtent() const;
};
