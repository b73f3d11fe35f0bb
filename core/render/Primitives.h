#pragma once
// Ready-made meshes for the scenes. Each call builds a new mesh (callers
// that edit one get their own); all are centred on the origin, with
// outward normals, uv in 0..1, and triangles wound so that the cross
// product of (b - a) and (c - a) points outward, as Mesh::RecalculateNormals
// expects.

#include "core/render/Mesh.h"

namespace Primitives {
// A cube of side 1.
MeshPtr Cube();
// A sphere of diameter 1.
MeshPtr Sphere(int segments = 24, int rings = 16);
// A cylinder of diameter 1 and height 2 along y, with flat caps.
MeshPtr Cylinder(int segments = 24);
// A capsule of diameter 1 and total height 2 along y.
MeshPtr Capsule(int segments = 24, int capRings = 8);
// A 1 x 1 square in the xy plane, facing -z (toward a camera that looks
// along +z at it).
MeshPtr Quad();
}  // namespace Primitives
