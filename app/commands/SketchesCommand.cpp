// `inkfist sketches`: look at and author the sketch library file.
//   dump FILE            the stored graph as text on standard output
//   pack JSON_FILE OUT   text (the dump's form) to a library file
//   show FILE --out PNG  a numbered grid of every sketch in the library
// A file that is not a library: one line on standard error, exit 1.
// Wrong usage: a message and the usage, exit 2.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands/Commands.h"
#include "app/commands/Options.h"
#include "core/math/Math.h"
#include "core/nrbf/FloatJagged3.h"
#include "core/nrbf/FloatJagged3Json.h"
#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Files.h"
#include "core/render/PngWriter.h"

namespace {

int UsageError(const std::string& what) {
  std::fprintf(stderr, "inkfist: sketches: %s\n%s", what.c_str(), Usage());
  return 2;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "inkfist: sketches: %s\n", what.c_str());
  return 1;
}

// The library in `path`, or none after saying why on standard error.
std::optional<FloatJagged3> ReadLibrary(const std::string& path, int& status) {
  // `status` is written only on failure; callers set it to 0 first and return it when no library
  // comes back.
  std::string why;
  std::optional<std::vector<uint8_t>> bytes = NrbfReader::LoadFile(path, why);
  if (!bytes) {
    status = Fail(path + ": " + why);
    return std::nullopt;
  }
  NrbfReadResult r = NrbfReader::Read(*bytes);
  if (!r) {
    // The offset tells where in the file the reader gave up, which helps to find damage in a
    // binary file.
    status = Fail(path + ": not a sketch library: " + r.error + " at byte " + std::to_string(r.offset));
    return std::nullopt;
  }
  return std::move(r.value);
}

// The text is written as it is made: a library whose arrays are shared
// prints far more than it holds.
int Dump(const std::string& path) {
  int status = 0;
  std::optional<FloatJagged3> lib = ReadLibrary(path, status);
  if (!lib) return status;
  auto write = [](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size(); };
  // Cleared so that a failure below does not report a leftover error from earlier work.
  errno = 0;
  bool ok = FloatJagged3Json::Print(*lib, write) && write("\n");
  // The flush stands first so that it runs even after a failed write. Output is buffered, so a
  // full disk may show up only here, after every fwrite has seemed to succeed.
  ok = std::fflush(stdout) == 0 && ok && !std::ferror(stdout);
  if (!ok) {
    // errno may still be 0 after a failure; the message then goes out without a reason.
    std::string why = errno ? std::string(": ") + std::strerror(errno) : std::string();
    return Fail("standard output: cannot write the text" + why);
  }
  return 0;
}

// The library is built completely in memory before the output is touched, so bad text or an
// oversized library leaves an existing OUT_FILE as it was.
int Pack(const std::string& jsonPath, const std::string& outPath) {
  std::optional<std::vector<uint8_t>> text = Files::ReadAll(jsonPath);
  if (!text) return Fail(jsonPath + ": cannot read the file");
  FloatJagged3Json::Error e;
  std::optional<FloatJagged3> lib =
      FloatJagged3Json::Parse(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), e);
  if (!lib) return Fail(jsonPath + ": byte " + std::to_string(e.offset) + ": " + e.message);
  std::vector<uint8_t> bytes;
  // The writer reports a library too large for the format by throwing; it is turned into the same
  // one-line message and exit 1 as the other failures.
  try {
    bytes = NrbfWriter::Write(*lib);
  } catch (const std::length_error&) {
    return Fail(jsonPath + ": too many sketches or points for a library file");
  }
  std::string why;
  if (!Files::WriteOutput(outPath, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, why))
    return Fail(outPath + ": " + why);
  return 0;
}

// --- show: a small software rasteriser ------------------------------------

struct Rgb {
  uint8_t r, g, b;
};

// Four bytes a pixel, row by row from the top, starting as opaque white. All drawing goes through
// Blend, which clips, so shapes may reach over the edges.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h) * 4, 255) {}
  int W() const { return w_; }
  int H() const { return h_; }
  const std::vector<uint8_t>& Pixels() const { return px_; }

  // Mixes `c` into the pixel by share `a`: white 255 towards 30 at 0.5 gives 143. Shares of 0 or
  // less draw nothing and those above 1 count as 1, so Segment can pass its raw edge value. The
  // fourth byte is never changed and stays 255.
  void Blend(int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
    a = std::min(a, 1.0f);
    uint8_t* p = &px_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
    p[0] = uint8_t(std::lround(p[0] + (c.r - p[0]) * a));
    p[1] = uint8_t(std::lround(p[1] + (c.g - p[1]) * a));
    p[2] = uint8_t(std::lround(p[2] + (c.b - p[2]) * a));
  }
  // x1 and y1 are left out, so a rectangle from cx to cx + 1 is one pixel wide.
  void Rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Blend(x, y, c, 1);
  }
  // A round-capped bar of radius r from a to b, edges smoothed.
  void Segment(float ax, float ay, float bx, float by, float r, Rgb c) {
    // The box around the bar is one pixel wider than the radius, to take in the soft edge, and is
    // then cut to the canvas so that no time goes on pixels outside it.
    int x0 = int(std::floor(std::min(ax, bx) - r - 1)), x1 = int(std::ceil(std::max(ax, bx) + r + 1));
    int y0 = int(std::floor(std::min(ay, by) - r - 1)), y1 = int(std::ceil(std::max(ay, by) + r + 1));
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
        // `t` is the place on the bar nearest to the pixel's centre, 0 at a and 1 at b; holding it
        // in that range makes the round caps. When both ends coincide there is no direction to
        // divide by, and t = 0 leaves a disc, which is what Dot relies on.
        float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
        float d = std::hypot(px - t * dx, py - t * dy);
        // The edge fades over one pixel: with r = 1 a centre 0.5 away is fully covered, one at 1
        // is half covered and one at 1.5 not at all.
        Blend(x, y, c, r + 0.5f - d);
      }
    }
  }
  void Dot(float x, float y, float r, Rgb c) { Segment(x, y, x, y, r, c); }

  // Digits in a 5x7 pixel font, each font pixel `scale` pixels wide.
  void Number(int x, int y, int value, int scale, Rgb c) {
    static const uint8_t kDigits[10][7] = {
        {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}, {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},
        {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}, {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e},
        {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}, {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},
        {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}, {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}, {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}};
    // `value` must not be negative, since a minus sign has no row in the table.
    std::string s = std::to_string(value);
    for (char ch : s) {
      const uint8_t* rows = kDigits[ch - '0'];
      for (int ry = 0; ry < 7; ++ry)
        for (int rx = 0; rx < 5; ++rx)
          if (rows[ry] & (0x10 >> rx)) Rect(x + rx * scale, y + ry * scale, x + (rx + 1) * scale, y + (ry + 1) * scale, c);
      // Five columns and one blank one, so at scale 2 the digits are 12 pixels apart.
      x += 6 * scale;
    }
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// The points of sketch i the game would use: floats 0 and 1 of every point
// that has them, finite.
std::vector<Vec2> UsablePoints(const FloatJagged3& lib, size_t i) {
  std::vector<Vec2> out;
  if (lib.IsNull(i)) return out;
  for (size_t j = 0, n = lib.Count(i); j < n; ++j) {
    auto f = lib.At(i, j);
    // A bad point is dropped, not the whole sketch, so its neighbours are joined directly in the
    // picture. Floats after the second are ignored.
    if (f.size() >= 2 && std::isfinite(f[0]) && std::isfinite(f[1])) out.emplace_back(f[0], f[1]);
  }
  return out;
}

int Show(const std::string& path, const std::string& pngPath) {
  int status = 0;
  std::optional<FloatJagged3> lib = ReadLibrary(path, status);
  if (!lib) return status;

  // Keep the picture a sensible size: cells shrink for big libraries, and
  // beyond what fits, only the first sketches are drawn.
  constexpr int kMaxSide = 4096, kMinCell = 48, kMaxCell = 200;
  size_t count = lib->Count();
  // 4096 / 48 is 85 whole cells a side, so at most 7225 sketches are drawn.
  const size_t most = size_t(kMaxSide / kMinCell) * size_t(kMaxSide / kMinCell);
  size_t shown = std::min(count, most);
  if (shown < count)
    std::fprintf(stderr, "inkfist: sketches: %s: showing the first %zu of %zu sketches\n", path.c_str(), shown, count);
  // A grid as near to square as it gets: 10 sketches make 4 columns and 3 rows, with cells of 200
  // pixels. An empty library still gets one cell, which keeps the divisions below and the canvas
  // size above zero.
  int cols = std::max(1, int(std::ceil(std::sqrt(double(shown)))));
  int rows = std::max(1, int((shown + size_t(cols) - 1) / size_t(cols)));
  int cell = std::clamp(kMaxSide / cols, kMinCell, kMaxCell);

  // One scale for every sketch, so their sizes compare.
  std::vector<std::vector<Vec2>> sketches(shown);
  float extent = 0;
  for (size_t i = 0; i < shown; ++i) {
    sketches[i] = UsablePoints(*lib, i);
    if (sketches[i].empty()) continue;
    Vec2 lo = sketches[i][0], hi = lo;
    for (Vec2 p : sketches[i]) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // The largest width or height of any sketch; that one fills its cell between the margins and
    // the others come out smaller in proportion.
    extent = std::max({extent, hi.x - lo.x, hi.y - lo.y});
  }
  const float margin = float(cell) * 0.12f;
  // With 200-pixel cells the margin is 24, which leaves 152 pixels: an extent of 4 gives 38 pixels
  // a unit. If no sketch has any size, as with single points, the scale is 1 to avoid dividing by
  // zero.
  const float scale = extent > 0 ? (float(cell) - 2 * margin) / extent : 1.0f;
  const float radius = std::max(1.0f, float(cell) / 70.0f);
  const int digit = cell >= 120 ? 2 : 1;

  Canvas canvas(cols * cell, rows * cell);
  const Rgb grid{205, 205, 205}, ink{30, 50, 120}, start{20, 160, 60}, end{200, 60, 40}, label{60, 60, 60};
  for (size_t i = 0; i < shown; ++i) {
    // Cells fill row by row, and the label is the sketch's index in the library, counted from 0.
    int cx = int(i % size_t(cols)) * cell, cy = int(i / size_t(cols)) * cell;
    canvas.Rect(cx, cy, cx + cell, cy + 1, grid);
    canvas.Rect(cx, cy, cx + 1, cy + cell, grid);
    canvas.Number(cx + 4, cy + 4, int(i), digit, label);
    const std::vector<Vec2>& pts = sketches[i];
    if (pts.empty()) {
      // Null or unusable: a grey cross.
      canvas.Segment(float(cx) + margin, float(cy) + margin, float(cx + cell) - margin, float(cy + cell) - margin, radius, grid);
      canvas.Segment(float(cx + cell) - margin, float(cy) + margin, float(cx) + margin, float(cy + cell) - margin, radius, grid);
      continue;
    }
    Vec2 lo = pts[0], hi = lo;
    for (Vec2 p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // Each sketch is centred on its own bounding box, so the picture compares sizes but not
    // positions.
    Vec2 mid = (lo + hi) * 0.5f;
    auto at = [&](Vec2 p) {
      // Sketch y points up, picture rows go down.
      return Vec2(float(cx) + float(cell) * 0.5f + (p.x - mid.x) * scale,
                  float(cy) + float(cell) * 0.5f - (p.y - mid.y) * scale);
    };
    for (size_t k = 1; k < pts.size(); ++k) {
      Vec2 a = at(pts[k - 1]), b = at(pts[k]);
      canvas.Segment(a.x, a.y, b.x, b.y, radius, ink);
    }
    for (Vec2 p : pts) {
      Vec2 q = at(p);
      canvas.Dot(q.x, q.y, radius * 0.6f, Rgb{255, 255, 255});
    }
    // The end is drawn before the larger start mark, so on a closed sketch or a single point the
    // green start stays on top.
    Vec2 s = at(pts.front()), e = at(pts.back());
    canvas.Dot(e.x, e.y, radius * 1.6f, end);
    canvas.Dot(s.x, s.y, radius * 2.0f, start);
  }
  // Each cell draws only its top and left lines; these two close the grid on the right and at the
  // bottom.
  canvas.Rect(0, canvas.H() - 1, canvas.W(), canvas.H(), grid);
  canvas.Rect(canvas.W() - 1, 0, canvas.W(), canvas.H(), grid);
  std::string why;
  if (!PngWriter::Write(pngPath, canvas.W(), canvas.H(), canvas.Pixels(), &why)) return Fail(pngPath + ": " + why);
  return 0;
}

}  // namespace

// args[0] is the word "sketches" itself, so the counts below include it and the tool's name.
int RunSketchesCommand(const std::vector<std::string>& args) {
  if (args.size() < 2) return UsageError("which tool? dump, pack or show");
  const std::string& tool = args[1];
  if (tool == "dump") {
    if (args.size() != 3) return UsageError("dump takes one FILE");
    return Dump(args[2]);
  }
  if (tool == "pack") {
    if (args.size() != 4) return UsageError("pack takes JSON_FILE and OUT_FILE");
    return Pack(args[2], args[3]);
  }
  if (tool == "show") {
    std::string file, out;
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--out") {
        // A second --out is refused, not taken in place of the first.
        if (i + 1 >= args.size() || !out.empty()) return UsageError("--out needs one PNG file");
        out = args[++i];
      } else if (file.empty() && !(args[i].size() > 1 && args[i][0] == '-')) {
        // FILE may stand before or after --out. A lone "-" passes as a file name, but anything
        // longer that begins with "-" is refused, as is a second FILE.
        file = args[i];
      } else {
        return UsageError("show: unexpected argument " + args[i]);
      }
    }
    if (file.empty() || out.empty()) return UsageError("show takes FILE and --out PNG");
    return Show(file, out);
  }
  return UsageError("unknown tool " + tool);
}
