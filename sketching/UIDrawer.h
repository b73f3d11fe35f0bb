#pragma once
// The drawing panel: the player drags a finger (or the mouse) over it, the
// panel commits evenly spaced points, draws them as a chain of thin bar
// images under itself, and announces the finished stroke (the sketch)
// through static events. The scene hands it the sketch library
// (SketchLibrary): the panel loads it in its start hook and saves the
// designer's strokes to it.
//
// The panel is a UI node with a UIRect in screen pixels (origin bottom-left,
// y up). Its children are the line images of the current stroke and nothing
// else: Clear() destroys every child, and particleLimit counts them.
//
// A sketch point of a screen position P is
//   (scaleFactor * P.x - C.x, scaleFactor * P.y - C.y)
// where C is the panel's own position (its pivot, in pixels). The first
// point is where the stroke started; each later one lies exactly
// drawDistanceTreshold pixels from the one before, toward the pointer.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/scene/Event.h"
#include "core/scene/SceneEvent.h"
#include "core/scene/SceneInstance.h"
#include "sketching/SketchLibrary.h"

class UIImage;
class UIRect;

class UIDrawer final : public Component {
  INKFIST_COMPONENT(UIDrawer)
 public:
  // Takes the sketch. The array is the subscriber's own copy: it may keep
  // it or change it in place without touching the panel or other
  // subscribers.
  using OnDrawFinish = std::function<void(std::vector<Vec2> points)>;
  // A panel event. Subscribers keep the token Subscribe returns; their
  // subscription ends with it (with their component, so with their node).
  using DrawEvent = Event<std::vector<Vec2>>;

  UIDrawer() = default;
  // A copy takes the scene-set fields only (the library handed to it
  // included); its stroke state starts empty, as on a fresh panel.
  UIDrawer(const UIDrawer& o);

  // The panel of the scene; set in its start hook, none once it is gone.
  static const SceneInstance<UIDrawer> uiDrawer;

  // --- Set by the scene ---------------------------------------------------
  float drawDistanceTreshold = 0;  // pixels between committed points
  float width = 0;                 // thickness of each line image, pixels
  float scaleFactor = 0;           // screen pixels to sketch units
  Ref<SceneNode> linePrefab;       // template: a UI node with one UIImage
  Rgba lineColor{0, 0, 0, 0};
  int particleLimit = 0;  // most children kept during a stroke
  // The scene's sketch library; without one the panel draws and announces
  // strokes but has no library to load or save (a warning says so).
  Ref<SketchLibrary> library;
  bool ClearAtStart = false;
  bool ClearAtEnd = false;

  // Each scene has its own events, shared by every panel in it (reach them
  // with `.In(scene)`), so a panel never calls another engine's
  // subscribers. A scene load deletes the old scene's subscribers, and
  // their tokens with them, before the new scene's creation hooks run; so
  // after a reload only the new scene's subscribers (which subscribe in
  // their start hooks) are called, and a panel made during a level leaves
  // the level's subscribers in place.
  struct DrawStarted;
  struct DrawFinished;
  struct DrawUpdated;
  // A stroke has started (its first point).
  static const SceneEvent<DrawStarted, std::vector<Vec2>> onDrawStart;
  // A stroke has ended: the sketch.
  static const SceneEvent<DrawFinished, std::vector<Vec2>> onDrawFinish;
  // A point has been committed (all points so far).
  static const SceneEvent<DrawUpdated, std::vector<Vec2>> onDrawUpdate;

  // From the first point of a stroke until its finish event has fired.
  bool drawing() const { return drawing_; }
  // The points of the current or last stroke, in sketch space.
  const std::vector<Vec2>& points() const { return points_; }
  // The library's sketches; none until the start hook has loaded it, and
  // none for a panel without a library.
  const std::optional<std::vector<std::vector<Vec2>>>& shapeList() const;

  // Empties points and destroys every child node of the panel.
  void Clear();

  // Appends the last finished sketch to the library and writes the whole
  // library back to the data folder (a designer's tool in the editor).
  void SaveDrawn();
  // A copy of a library sketch picked uniformly at random, or none when the
  // library is empty. Valid once the start hook has run.
  std::optional<std::vector<Vec2>> RandomSketchData();

  void OnStart() override;
  void OnCloned(const CloneMap& map) override;
  void OnFrame() override;

 private:
  Routine DrawProcess();
  void LoadData();
  // Lays `Line` as a bar from PosA to PosB (screen pixels), `width` thick,
  // reaching 5 pixels past each end so neighbouring bars overlap.
  static void Connectimage(UIImage& Line, Vec2 PosA, Vec2 PosB, float width);

  bool PointerInside() const;
  bool HeldInside() const;
  Vec2 PointerPos() const;
  std::optional<Vec2> SketchPoint(Vec2 screen) const;
  // Copies the line template as the new last child; its image, switched
  // off, becomes activeLine.
  void NewActiveLine();
  // The stroke routine's handle, treating one that has ended (its node was
  // switched off mid-stroke) as none.
  bool StrokeRunning();

  bool drawing_ = false;
  std::vector<Vec2> points_;
  Ref<UIRect> rectTransform;
  Vec2 lastPos{0};
  float sqrDDT = 0;
  std::optional<std::vector<Vec2>> lastShape;
  Ref<UIImage> activeLine;
  RoutineHandle drawCoroutine;
};
