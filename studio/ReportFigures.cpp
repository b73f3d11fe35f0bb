/*
 * Works out the derived figures: wins per attempt and the median.
 */
#include "studio/ReportFigures.h"

#include <algorithm>

std::optional<double> ReportFigures::Level::WinRate() const {
  if (starts <= 0) return std::nullopt;
  return double(completions) / double(starts);
}

std::optional<double> ReportFigures::Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // For n = 5 both indexes are 2; for 4, 1 and 2.
  return (values[(n - 1) / 2] + values[n / 2]) / 2;
}
