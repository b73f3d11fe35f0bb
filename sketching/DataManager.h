#pragma once
// Reads and writes the sketch library file: a float[][][] (sketch -> point
// -> x, y) in the binary object stream format, and fits loaded sketches to
// what the game can afford to build. Stateless; every operation runs to
// the end within the call, on the main thread.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "core/nrbf/FloatJagged3.h"

class Platform;

class DataManager {
 public:
  DataManager() = delete;

  // Writes `obj` to <platform's data folder>/Resources/<name>.bytes, creating or
  // replacing the file through a temporary file and a rename (a crash leaves
  // the old library or the new one, never a damaged one), then logs
  // "Stream end". A name that is not a plain file name (a path separator,
  // "..") is refused with a warning and nothing is written; a failed write
  // logs a warning and keeps the old file. Returns whether it was written.
  static bool Save(const Platform& platform, const FloatJagged3& obj, const std::string& name);

  // The float[][][] stored in the packaged resource `name` (read with
  // `platform`'s resource loader). None, without a log line, when there is no
  // such resource. None with one warning saying what is wrong and at which
  // byte when the bytes are not a float[][][] stream (damaged, cut short,
  // another root object). On success logs "Stream end".
  //
  // The values come back exactly as stored: entries may be null, a point
  // may have fewer or more than two floats, and floats need not be finite.
  // Callers building sketches take floats 0 and 1 of each point and must
  // drop what the game's geometry cannot use.
  static std::optional<FloatJagged3> load(const Platform& platform, const std::string& name);

  // Fits library sketch number `index` (its place in the stored file), in
  // place, to what a stroke drawn on a panel can be, so that no library
  // arm has more collider boxes, or more crowded ones, than an arm the
  // player draws (identical or crowded boxes make the physics cost
  // explode). First the stroke is thinned: a point equal to the point
  // kept before it, or nearer to it than `minSpacing`, is dropped (the
  // first point always stays). Then a sketch still longer than
  // `pointLimit` points is resampled to `pointLimit` points evenly spaced
  // along the thinned stroke, its first and last point kept as they are.
  // A `pointLimit` of 0 sets no limit; a `minSpacing` of 0 drops repeats
  // only. When anything changed, one warning names the sketch and what was
  // done; returns whether it did. The points must be finite (LoadData
  // drops the others first).
  static bool Budget(std::vector<Vec2>& sketch, size_t index, size_t pointLimit, float minSpacing);
};
