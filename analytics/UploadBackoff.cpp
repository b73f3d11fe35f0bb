/*
 * Turns a count of failures into a jittered wait.
 */
#include "analytics/UploadBackoff.h"

#include <algorithm>
#include <cmath>

UploadBackoff::UploadBackoff(double first, double most, uint64_t seed)
    : first_(first > 0 ? first : 1), most_(std::max(most, first > 0 ? first : 1)), random_(seed) {}

double UploadBackoff::Next() {
  // The count stops at 64, so it cannot overflow; with first 2, the third failure gives d = 8.
  if (failures_ < 64) ++failures_;
  const double d = std::min(most_, first_ * std::ldexp(1.0, failures_ - 1));
  return d * (1.0 - 0.25 * double(random_.Value()));
}
