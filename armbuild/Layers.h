#pragma once
// The scene-graph layers the game puts nodes on. Every other node stays on
// the engine's default layer. The arm builder is the lowest part of the
// game that places nodes on a layer of its own, so the names live here,
// where fighters, the arena and the scenes all reach them.
//
// - kLoose: everything that has come loose (a cut-off arm piece, loose
//   bricks). Arm contacts ignore anything whose hierarchy root is here.
// - kArm: arm mesh nodes and their collider boxes.

namespace Layers {
constexpr int kDefault = 0;
constexpr int kLoose = 9;
constexpr int kArm = 10;
}  // namespace Layers
