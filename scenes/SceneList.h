#pragma once
// The scenes of the game register themselves from their own files with a
// SceneRegistration. Build indices:
//   0 arena   the game's level
//   1 sketch  a panel whose strokes become an arm
//   2 duel    the player against two computer fighters
//   3 tools   the stand-alone tools
//   4 render-test  a cube, a line, a label, an image and a button
