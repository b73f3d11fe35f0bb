#include "sketching/DataManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"

bool DataManager::Save(const Platform& platform, const FloatJagged3& obj, const std::string& name) {
  // The name only names the file; it must not choose the folder.
  if (!Files::IsPlainName(name)) {
    Log::Warning("Sketch library name refused: \"" + name + "\"");
    return false;
  }
  std::string path = platform.DataDir() + "/Resources/" + name + ".bytes";
  std::vector<uint8_t> bytes = NrbfWriter::Write(obj);
  if (!Files::WriteAtomic(path, bytes.data(), bytes.size())) {
    Log::Warning("Sketch library not saved: cannot write " + path);
    return false;
  }
  Log::Info("Stream end");
  return true;
}

std::optional<FloatJagged3> DataManager::load(const Platform& platform, const std::string& name) {
  std::optional<std::vector<uint8_t>> bytes = platform.LoadResource(name);
  if (!bytes) return std::nullopt;
  NrbfReadResult r = NrbfReader::Read(*bytes);
  if (!r) {
    Log::Warning("Resource " + name + " is not a sketch library: " + r.error + " at byte " + std::to_string(r.offset));
    return std::nullopt;
  }
  Log::Info("Stream end");
  return std::move(r.value);
}

namespace {

struct Thinned {
  size_t repeats = 0;  // equal to the point kept before them
  size_t crowded = 0;  // nearer than the spacing to it, but not equal
};

// Keeps the first point and every later one at least `minSpacing` from
// the point kept before it, and never one equal to it. Measured in double,
// so no distance between finite floats overflows.
Thinned Thin(std::vector<Vec2>& sketch, float minSpacing) {
  Thinned t;
  if (sketch.empty()) return t;
  size_t kept = 1;
  for (size_t i = 1; i < sketch.size(); ++i) {
    const Vec2 p = sketch[i], last = sketch[kept - 1];
    if (p == last) {
      ++t.repeats;
    } else if (std::hypot(double(p.x) - double(last.x), double(p.y) - double(last.y)) < double(minSpacing)) {
      ++t.crowded;
    } else {
      sketch[kept++] = p;
    }
  }
  sketch.resize(kept);
  return t;
}

// `count` points (at least 1) evenly spaced along the polyline `sketch`
// (no two neighbours equal), the first and the last where the polyline
// begins and ends. Measured in double, so even the largest float
// coordinates neither overflow nor lose the spacing.
std::vector<Vec2> Resample(const std::vector<Vec2>& sketch, size_t count) {
  std::vector<Vec2> out;
  out.reserve(count);
  out.push_back(sketch.front());
  if (count == 1) return out;
  const size_t n = sketch.size();
  std::vector<double> along(n, 0.0);
  for (size_t i = 1; i < n; ++i)
    along[i] = along[i - 1] + std::hypot(double(sketch[i].x) - double(sketch[i - 1].x),
                                         double(sketch[i].y) - double(sketch[i - 1].y));
  const double total = along.back();
  size_t seg = 0;  // the segment [seg, seg + 1] holding the next target
  for (size_t k = 1; k + 1 < count; ++k) {
    const double t = total * double(k) / double(count - 1);
    while (seg + 2 < n && along[seg + 1] < t) ++seg;
    const glm::dvec2 a(sketch[seg]), b(sketch[seg + 1]);
    const double len = along[seg + 1] - along[seg];
    const double f = len > 0 ? std::clamp((t - along[seg]) / len, 0.0, 1.0) : 0.0;
    out.push_back(Vec2(a + (b - a) * f));
  }
  out.push_back(sketch.back());
  return out;
}

}  // namespace

bool DataManager::Budget(std::vector<Vec2>& sketch, size_t index, size_t pointLimit, float minSpacing) {
  const size_t stored = sketch.size();
  if (!(minSpacing >= 0) || !std::isfinite(minSpacing)) minSpacing = 0;
  const Thinned thinned = Thin(sketch, minSpacing);
  // Resampled rather than cut: the whole shape stays at the size it was
  // drawn, and so does its leftmost point, where the arm meets the
  // shoulder. A cut would keep one end of the stroke only.
  const bool resample = pointLimit > 0 && sketch.size() > pointLimit;
  if (resample) {
    sketch = Resample(sketch, pointLimit);
    // Two resampled points so close that they round to one float.
    Thin(sketch, 0);
  }
  if (!thinned.repeats && !thinned.crowded && !resample) return false;
  std::vector<std::string> done;
  if (thinned.repeats) done.push_back(std::to_string(thinned.repeats) + " repeated points dropped");
  if (thinned.crowded) {
    char spacing[32];
    std::snprintf(spacing, sizeof spacing, "%g", double(minSpacing));
    done.push_back(std::to_string(thinned.crowded) + " points closer than " + spacing + " to the one before dropped");
  }
  if (resample) done.push_back("resampled evenly along the stroke to at most " + std::to_string(pointLimit));
  std::string what = "sketch library: sketch " + std::to_string(index) + " of " + std::to_string(stored) +
                     " points kept as " + std::to_string(sketch.size()) + " (";
  for (size_t i = 0; i < done.size(); ++i) {
    if (i) what += (resample && i + 1 == done.size()) ? ", then " : ", ";
    what += done[i];
  }
  Log::Warning(what + ")");
  return true;
}
