#pragma once
// The piece a fighter's arm is made of: the arm builder's extruder repeats
// it along the stroke's curve (see SplineExtruder for how a source is laid).

#include "core/render/Mesh.h"

namespace ArmSegment {
// A bead-shaped tube of diameter 1 at its widest, running from z = 0 to
// z = 1, open at both ends so repeats join. A fresh mesh on every call.
MeshPtr Rounded(int sides = 8);
}  // namespace ArmSegment
