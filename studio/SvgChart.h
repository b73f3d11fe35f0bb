#pragma once
// A chart as inline SVG for the dashboard: bars (grouped when there are
// several series) or lines with a point per value, over named categories,
// with a title, labelled axes and a legend. It scales with the page (a
// viewBox, no fixed size). Every text is HTML-escaped here.
//
// Bars carry class "bar", points class "point"; each has a <title> with
// its category and value, shown on hover.

#include <optional>
#include <string>
#include <vector>

struct SvgChart {
  enum class Kind { Bars, Lines };
  struct Series {
    std::string name;
    std::string color;  // a CSS colour of ours
    std::vector<std::optional<double>> values;  // one per category; none: no bar or point
  };

  std::string title;
  std::string xLabel, yLabel;
  Kind kind = Kind::Bars;
  std::vector<std::string> categories;
  std::vector<Series> series;
  // How values read on the axis and in titles.
  enum class Unit { Count, Percent, Seconds } unit = Unit::Count;
  std::optional<double> yMax;  // a fixed top of the axis (1 for rates)

  std::string Svg() const;

  static std::string Escape(const std::string& text);
  static std::string Format(double v, Unit unit);
};
