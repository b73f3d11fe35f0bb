#pragma once
// The stored sketches the computer fighters (and the bot) take their arms
// from, packaged with the game as the resource "lastDrawn". The scene makes
// one, on a node of its own, and hands it to the sketch panel (which loads
// it in its start hook and saves the designer's strokes to it), to the
// computer fighters and to whoever else draws from it. It lives as long as
// its node: one load of the scene.
//
// The library loads once: a second Load (a second panel handed the same
// library) keeps what is in memory, sketches saved since included. Load and
// Save each run to the end within the call, on the main thread.

#include <optional>
#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"

class SketchLibrary final : public Component {
  INKFIST_COMPONENT(SketchLibrary)
 public:
  using Sketch = std::vector<Vec2>;

  // --- Set by the scene ---------------------------------------------------
  // What a sketch may be when the library loads (DataManager::Budget):
  // points that repeat the point kept before them, or lie nearer to it than
  // minSpacing sketch units, are dropped; then a sketch of more than
  // pointLimit points is resampled along its stroke to that many (0: no
  // limit).
  int pointLimit = 0;
  float minSpacing = 0;

  SketchLibrary() = default;
  // A copy takes the scene-set fields; its sketches start unloaded.
  SketchLibrary(const SketchLibrary& o) : Component(o), pointLimit(o.pointLimit), minSpacing(o.minSpacing) {}

  // The sketches, in the stored order; none until loaded. Once loaded the
  // list exists, empty when nothing usable was stored.
  const std::optional<std::vector<Sketch>>& Sketches() const { return sketches_; }

  // Reads the stored library: logs how many sketches were stored, drops
  // points without two finite coordinates and sketches left empty (one
  // warning), fits each sketch to the budget, then logs "load finished". No
  // stored library, or bytes that are not one, leave it empty ("can t
  // load"). Does nothing when already loaded or while saving.
  void Load();
  // Appends `sketch` (creating the list if it was never loaded) and writes
  // the whole library back to the data folder, logging "Saved N shapes" once
  // written. The list in memory keeps the sketch even when the write fails.
  void Save(const Sketch& sketch);
  // A copy of a sketch picked uniformly at random (the engine's random
  // source), or none when there is none.
  std::optional<Sketch> RandomSketch() const;

 private:
  std::optional<std::vector<Sketch>> sketches_;
  bool loading_ = false, saving_ = false;
};
