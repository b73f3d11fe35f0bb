/*
 * Keeps the sketches in memory and converts them to and from the nested float array that
 * DataManager stores: sketches, then points, then coordinates. Load filters and trims what was
 * stored, Save appends one sketch and writes the whole list again, and RandomSketch copies one
 * out. The optional list doubles as the mark that loading is done.
 */
#include "sketching/SketchLibrary.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "sketching/DataManager.h"

namespace {
const char* const kLibraryName = "lastDrawn";
}

void SketchLibrary::Load() {
  if (sketches_ || loading_ || saving_) return;
  loading_ = true;
  std::optional<FloatJagged3> stored = DataManager::load(GetEngine().platform, kLibraryName);
  // The list is created before the result is checked, so a failed read also counts as loaded and a
  // later Load returns at once.
  sketches_.emplace();
  if (!stored) {
    Log::Info("can t load");
    loading_ = false;
    return;
  }
  Log::Info(std::to_string(stored->Count()) + " loaded shape");
  // Points without two finite coordinates cannot be drawn or built into an
  // arm; they are dropped, and a sketch left with no point is skipped.
  size_t droppedPoints = 0, droppedSketches = 0;
  // A negative limit becomes 0; cast directly to size_t it would turn into a huge number.
  const size_t limit = size_t(std::max(pointLimit, 0));
  for (size_t i = 0; i < stored->Count(); ++i) {
    Sketch sketch;
    size_t n = stored->Count(i);
    sketch.reserve(n);
    for (size_t j = 0; j < n; ++j) {
      std::span<const float> f = stored->At(i, j);
      if (f.size() >= 2 && std::isfinite(f[0]) && std::isfinite(f[1])) {
        sketch.emplace_back(f[0], f[1]);
      } else {
        ++droppedPoints;
      }
    }
    if (sketch.empty()) {
      ++droppedSketches;
      continue;
    }
    // i is the index in the stored data. It runs ahead of the position in sketches_ once an empty
    // sketch has been skipped.
    DataManager::Budget(sketch, i, limit, minSpacing);
    sketches_->push_back(std::move(sketch));
  }
  if (droppedPoints || droppedSketches)
    Log::Warning("sketch library: dropped " + std::to_string(droppedPoints) + " unusable points and " +
                 std::to_string(droppedSketches) + " empty sketches");
  Log::Info("load finished");
  loading_ = false;
}

void SketchLibrary::Save(const Sketch& sketch) {
  if (saving_ || loading_) return;
  saving_ = true;
  if (!sketches_) sketches_.emplace();
  sketches_->push_back(sketch);

  FloatJagged3 stored;
  size_t pointCount = 0;
  for (const Sketch& s : *sketches_) pointCount += s.size();
  // Sketches of 3 and 5 points reserve 2 sketches, 8 points and 16 floats.
  stored.Reserve(sketches_->size(), pointCount, pointCount * 2);
  for (const Sketch& s : *sketches_) {
    stored.AddOuter();
    for (const Vec2& p : s) {
      const float xy[2] = {p.x, p.y};
      stored.AddInner(xy);
    }
  }
  // Only a written file is reported as saved.
  if (DataManager::Save(GetEngine().platform, stored, kLibraryName)) Log::Info("Saved " + std::to_string(sketches_->size()) + " shapes");
  saving_ = false;
}

std::optional<SketchLibrary::Sketch> SketchLibrary::RandomSketch() const {
  if (!sketches_ || sketches_->empty()) return std::nullopt;
  // The upper bound is exclusive, so the index stays within the list; the check above rules out an
  // empty range.
  int i = GetEngine().platform.random.Range(0, int(sketches_->size()));
  return (*sketches_)[size_t(i)];
}
