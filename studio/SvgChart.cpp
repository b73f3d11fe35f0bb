/*
 * Draws a bar or line chart as one SVG string with fixed viewBox units. Svg settles the layout
 * first, because each step depends on the one before: the category labels decide whether they are
 * slanted, that decides the plot height, and the height and the rounded top of the axis make the y
 * mapping that grid, bars and points share. Then it writes title, legend, axes, labels and data in
 * that order, and what is written later lies on top.
 */
#include "studio/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Sized so that on a phone (about 360 px across) the 14-unit labels still
// read at 10 px or more.
constexpr double kWidth = 480, kHeight = 330;
// The top margin holds the title and, below it, the legend row.
constexpr double kLeft = 64, kRight = 12, kTop = 52;
// Under the plot: room for a row of tick labels, or for slanted ones.
constexpr double kBottom = 60, kBottomAslant = 92;
// About how wide a character of the tick labels is, in the same units.
constexpr double kCharWidth = 7.6;

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A round step that splits [0, top] into about four parts.
double NiceStep(double top) {
  // Written as a negation so that NaN also ends here, along with zero and negative tops, before
  // the logarithm.
  if (!(top > 0)) return 1;
  const double raw = top / 4;
  // The power of ten at or below the raw step. For a top of 130 the raw step is 32.5 and p is 10,
  // so 10 and 20 are too small and the step is 50.
  const double p = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * p) return m * p;
  // Reached only when rounding leaves raw slightly above 10 * p.
  return 10 * p;
}

// Counts the bytes that do not continue a UTF-8 sequence, so a two-byte letter counts once.
size_t Characters(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A label cut to `n` characters (whole UTF-8 sequences), with an ellipsis.
std::string Shorten(const std::string& s, size_t n) {
  // The counter moves only on the first byte of a character, so the cut falls between characters.
  // A text of exactly n characters runs to its end and gets no ellipsis.
  size_t chars = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == n) break;
  }
  return i < s.size() ? s.substr(0, i) + "\xE2\x80\xA6" : s;
}
}  // namespace

std::string SvgChart::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Control characters cannot stand in XML text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') out += "\xEF\xBF\xBD";
        else out += c;
    }
  }
  return out;
}

std::string SvgChart::Format(double v, Unit unit) {
  char buf[48];
  switch (unit) {
    case Unit::Percent: std::snprintf(buf, sizeof buf, "%.0f%%", v * 100); break;
    case Unit::Seconds:
      if (v >= 90) std::snprintf(buf, sizeof buf, "%.0fm %02.0fs", std::floor(v / 60), std::fmod(v, 60));
      else std::snprintf(buf, sizeof buf, "%gs", std::round(v * 10) / 10);
      break;
    case Unit::Count: std::snprintf(buf, sizeof buf, "%.0f", v); break;
  }
  return buf;
}

std::string SvgChart::Svg() const {
  const double plotW = kWidth - kLeft - kRight;
  const size_t n = categories.size();
  // Each category gets an equal band; the minimum of one avoids a division by zero when there are
  // none.
  const double band = plotW / double(std::max<size_t>(n, 1));
  // At most about twelve category labels, evenly spread; turned aslant
  // when they would not fit side by side.
  const size_t every = std::max<size_t>(1, (n + 11) / 12);
  // Only every `every`-th entry is filled. 30 categories give (30 + 11) / 12 = 3, so ten labels,
  // at 0, 3 and so on to 27.
  std::vector<std::string> labels(n);
  size_t longest = 0;
  for (size_t i = 0; i < n; i += every) {
    labels[i] = Shorten(categories[i], 12);
    longest = std::max(longest, Characters(labels[i]));
  }
  // A label may spread over the bands of the skipped ones after it. With 30 categories and labels
  // of ten characters, about 80 units are needed and 40 are there, so they are slanted.
  const bool aslant = double(longest) * kCharWidth + 4 > band * double(every);
  if (aslant)
    for (std::string& l : labels) l = Shorten(l, 10);
  const double plotH = kHeight - kTop - (aslant ? kBottomAslant : kBottom);
  double top = 0;
  for (const Series& s : series)
    for (const auto& v : s.values)
      if (v) top = std::max(top, *v);
  // A fixed maximum replaces the one found in the data; values above the axis top are clamped to
  // it by y().
  if (yMax) top = *yMax;
  // Counts and whole seconds are labelled as integers: no step below one,
  // or a chart of ones would read "0, 0, 1".
  const double step = unit == Unit::Percent ? NiceStep(top) : std::max(1.0, NiceStep(top));
  // Rounds the top up to a whole number of steps, 130 with step 50 to 150. The small subtraction
  // keeps a rounding error from adding a step, and the minimum of one step keeps y() from dividing
  // by zero when all values are 0.
  top = std::max(step, std::ceil(top / step - 1e-9) * step);
  // SVG counts y downwards, so 0 lands on the bottom edge of the plot and top on its upper edge.
  auto y = [&](double v) { return kTop + plotH - plotH * std::clamp(v / top, 0.0, 1.0); };

  std::string o = "<svg class=\"chart\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) +
                  "\" role=\"img\" aria-label=\"" + Escape(title) + "\" xmlns=\"http://www.w3.org/2000/svg\">";
  o += "<title>" + Escape(title) + "</title>";
  o += "<text class=\"chart-title\" x=\"" + Num(kLeft) + "\" y=\"22\">" + Escape(title) + "</text>";
  // Legend, under the title.
  double lx = kLeft;
  for (const Series& s : series) {
    o += "<rect class=\"key\" x=\"" + Num(lx) + "\" y=\"32\" width=\"12\" height=\"12\" fill=\"" + s.color + "\"/>";
    o += "<text class=\"legend\" x=\"" + Num(lx + 16) + "\" y=\"42\">" + Escape(s.name) + "</text>";
    lx += 28 + 8.5 * double(s.name.size());
  }
  // Value axis: grid lines and tick labels.
  for (double v = 0; v <= top + step / 2; v += step) {
    // The loop bound lies half a step above top, so that rounding in the repeated addition cannot
    // lose the last line.
    o += "<line class=\"grid\" x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + plotW) + "\" y1=\"" + Num(y(v)) +
         "\" y2=\"" + Num(y(v)) + "\"/>";
    // Ticks on a seconds axis are plain numbers, 120 and not a time in minutes, because the axis
    // label names the unit.
    o += "<text class=\"tick y-tick\" x=\"" + Num(kLeft - 6) + "\" y=\"" + Num(y(v) + 4) + "\">" +
         Escape(unit == Unit::Seconds ? Format(v, Unit::Count) : Format(v, unit)) + "</text>";
  }
  o += "<line class=\"axis\" x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft) + "\" y1=\"" + Num(kTop) + "\" y2=\"" +
       Num(kTop + plotH) + "\"/>";
  o += "<line class=\"axis\" x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + plotW) + "\" y1=\"" + Num(kTop + plotH) +
       "\" y2=\"" + Num(kTop + plotH) + "\"/>";
  o += "<text class=\"axis-label y-label\" transform=\"translate(16 " + Num(kTop + plotH / 2) +
       ") rotate(-90)\">" + Escape(yLabel) + "</text>";
  o += "<text class=\"axis-label x-label\" x=\"" + Num(kLeft + plotW / 2) + "\" y=\"" + Num(kHeight - 10) + "\">" +
       Escape(xLabel) + "</text>";

  // The frame and axis labels are already written, so a chart without data keeps its shape and
  // gets this note.
  if (n == 0) {
    o += "<text class=\"empty\" x=\"" + Num(kLeft + plotW / 2) + "\" y=\"" + Num(kTop + plotH / 2) +
         "\">no events yet</text></svg>";
    return o;
  }
  for (size_t i = 0; i < n; i += every) {
    const double x = kLeft + band * (double(i) + 0.5), ty = kTop + plotH + 18;
    o += "<text class=\"tick x-tick" + std::string(aslant ? " aslant" : "") + "\" x=\"" + Num(x) + "\" y=\"" +
         Num(ty) + "\"" + (aslant ? " transform=\"rotate(-35 " + Num(x) + " " + Num(ty - 6) + ")\"" : "") + ">" +
         Escape(labels[i]) + "</text>";
  }
  const size_t groups = std::max<size_t>(1, series.size());
  for (size_t k = 0; k < series.size(); ++k) {
    const Series& s = series[k];
    std::string path, points;
    // Stops at the shorter of the two lists, since a series may have fewer values than there are
    // categories.
    for (size_t i = 0; i < n && i < s.values.size(); ++i) {
      // No value means no bar or point. On a line chart the neighbours on both sides are then
      // joined directly.
      if (!s.values[i]) continue;
      const double v = *s.values[i];
      const std::string tip = Escape(s.name + ", " + categories[i] + ": " + Format(v, unit));
      if (kind == Kind::Bars) {
        // The bars share the middle 80% of the band. With four categories and two series the band
        // is 101, so each bar gets 40.4 and they start 10.1 and 50.5 into it.
        const double inner = band * 0.8, w = inner / double(groups);
        const double x = kLeft + band * double(i) + band * 0.1 + w * double(k);
        // A positive value too small to see still gets a bar one unit high, while zero gets none.
        const double h = std::max(kTop + plotH - y(v), v > 0 ? 1.0 : 0.0);
        o += "<rect class=\"bar\" x=\"" + Num(x) + "\" y=\"" + Num(kTop + plotH - h) + "\" width=\"" +
             Num(std::max(1.0, w - 1)) + "\" height=\"" + Num(h) + "\" fill=\"" + s.color + "\"><title>" + tip +
             "</title></rect>";
      } else {
        // The middle of the band, where the category label stands too.
        const double x = kLeft + band * (double(i) + 0.5);
        path += (path.empty() ? "M" : " L") + Num(x) + " " + Num(y(v));
        // The first series has larger circles, so its rim still shows when a later point lies on
        // the same spot.
        points += "<circle class=\"point\" cx=\"" + Num(x) + "\" cy=\"" + Num(y(v)) + "\" r=\"" + (k ? "3" : "4.5") +
                  "\" fill=\"" + s.color +
             "\"><title>" + tip + "</title></circle>";
      }
    }
    if (!path.empty())
      o += "<path class=\"line\" d=\"" + path + "\" fill=\"none\" stroke=\"" + s.color + "\" stroke-width=\"2\"" +
           // Later series dashed, so equal values still show both lines.
           (k ? " stroke-dasharray=\"6 4\"" : "") + "/>";
    // Added after the line so that the circles lie on top of it; empty for bars.
    o += points;
  }
  o += "</svg>";
  return o;
}
