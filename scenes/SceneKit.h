#pragma once
// The set-up the game's scenes share: the camera, the sun, plain solids,
// the arm builder's workshop, the sketch panel and the pieces of the
// user interface. Each function makes its nodes in the order the scenes
// relied on before and returns the part a scene goes on to tune; the
// layout values stay in the scene.
//
// User-interface positions are in the parent's frame (screen pixels for a
// node at the root of a screen-space layout, reference units under a
// canvas).

#include <string>

#include "core/input/Input.h"
#include "core/math/Math.h"
#include "core/render/Mesh.h"

class Camera;
class Light;
class MeshCreator;
class MuteButton;
class Scene;
class SceneNode;
class SketchLibrary;
class SoundCues;
class UIButton;
class UICanvas;
class UIDrawer;
class UIImage;
class UIText;

namespace SceneKit {

// "Main Camera", tagged as the main one, at `position`, looking along +z
// until the scene turns it.
Camera& MakeMainCamera(Scene& s, Vec3 position);

// "Sun": the scene's light, shining along `direction`.
Light& MakeSun(Scene& s, Vec3 direction);

// A lit mesh of one colour, placed in its parent's frame.
SceneNode& MakeSolid(Scene& s, const std::string& name, SceneNode* parent, MeshPtr mesh, Rgba color,
                     Vec3 localPosition, Vec3 scale);

// The arm builder, far below and out of play: "Workshop" holding the
// "ArmBuilder" node (mesh, spline and extruder), and the "MeshCreator"
// that drives it, building arms `armSize` thick; a fighter's arm gets the
// arm hit behaviour (SplineBrick).
MeshCreator& MakeArmWorkshop(Scene& s, float armSize);

// "Canvas": the root of a layout made for `referenceSize`.
UICanvas& MakeCanvas(Scene& s, Vec2 referenceSize);

// A node with a UIRect of `size`.
SceneNode& MakeUiNode(Scene& s, const std::string& name, SceneNode* parent, Vec2 position, Vec2 size);

struct CardLook {
  Rgba color{1, 1, 1, 1};
  float cornerRadius = 16;
  float borderWidth = 0;
  Rgba borderColor{1, 1, 1, 0.9f};
  Rgba bottomColor{0, 0, 0, 0};  // alpha 0: no gradient
};

// A rounded card filling the node's rectangle.
UIImage& AddCard(SceneNode& n, const CardLook& look);

// The game's coin as a flat icon: a gold disc with a darker rim, `size`
// across, on a node of its own.
UIImage& MakeCoinIcon(Scene& s, const std::string& name, SceneNode* parent, Vec2 position, float size);

// An outlined text on a node of its own.
UIText& MakeLabel(Scene& s, const std::string& name, SceneNode* parent, Vec2 position, Vec2 size,
                  const std::string& text, float fontSize);

struct ButtonParts {
  SceneNode* node;
  UIImage* image;   // plain until the scene styles it
  UIText* label;    // a "Label" child filling the button
  UIButton* button; // its onClick is the scene's to bind
};

// A button: an image that takes the press and a label over it.
ButtonParts MakeButton(Scene& s, const std::string& name, SceneNode* parent, Vec2 position, Vec2 size,
                       const std::string& text, float fontSize);

// A stroke on the arena's panel: the most points it keeps (the panel's
// particleLimit) and the distance between its points in sketch units (the
// same at every screen size). The sketch library fits its sketches to
// such a stroke when loading them, so a library arm has no
// more collider boxes, and no more crowded ones, than an arm the player
// draws in a level. Fourteen points two units apart: an arm reaches 28
// units at most, so a longer stroke keeps only its last stretch and length
// alone stops winning; the wide step lets a quick flick, one point a frame,
// still fill half of that.
constexpr int kArenaStrokePoints = 14;
constexpr float kArenaStrokeStep = 2;

// "Effects": what a fight shows and shakes beyond the fighters themselves
// (sparks, hit flashes, camera shake, the slow-motion beat of the player's
// kills, vibration pulses) and the fighters' blob shadows on the top face
// of `ground`'s box collider. Make it after the camera and the fighters.
SceneNode& MakeEffects(Scene& s, SceneNode& ground);

// The scene's sketch library, on a root node "SketchLibrary": it loads
// sketches of at most kArenaStrokePoints points, no two nearer than half of
// kArenaStrokeStep (the panel never commits two points nearer than a step;
// the half leaves room for rounding). The scene hands it to the panel,
// which loads it, and to the computer fighters.
SketchLibrary& MakeSketchLibrary(Scene& s);

// The drawing panel: a "Line" template for the stroke's images and a
// "SketchPanel" node with its card under a UIDrawer that draws with that
// template, clears at the start of a stroke, keeps the stroke at its end
// and loads and saves `library`. The scene sets the drawing's spacing,
// scale, width and colour.
UIDrawer& MakeSketchPanel(Scene& s, SketchLibrary& library, SceneNode* parent, Vec2 position, Vec2 size,
                          const CardLook& card);

// "Sound": the level's sound cues. They play its moments (pushes, breaks,
// falls, coins, the countdown, the end, button taps) and start the music.
SoundCues& MakeSoundCues(Scene& s);

// Turns the UI node `n` (placed and sized by the scene) into the speaker
// button that mutes the game and remembers it.
MuteButton& MakeMuteButton(Scene& s, SceneNode& n);

// Where the arena level's drawing panel goes on a screen of `screen` pixels
// with `safe` insets, and how its camera frames the part of the screen the
// panel leaves: the arena and the player's fighter stand above the panel,
// not behind it.
struct ArenaScreenPlan {
  Vec2 panelCenter{0}, panelSize{0};  // pixels
  float step = 0;                     // pixels between the panel's points
  float fieldOfView = 60;             // degrees
  Vec2 viewCenter{0.5f, 0.5f};        // the camera's axis on the screen (Camera::viewCenter)
};
ArenaScreenPlan PlanArenaScreen(Vec2 screen, ScreenInsets safe);

}  // namespace SceneKit
