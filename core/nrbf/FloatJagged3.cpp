/*
 * Builds and compares a three-level jagged float array held in flat vectors. Each outer slot
 * indexes a range of inner slots and each inner slot a run of floats, with -1 for null at both
 * levels. AddOuter opens an empty range that AddInner and AddNullInner then lengthen.
 */
#include "core/nrbf/FloatJagged3.h"

#include <cstring>

void FloatJagged3::AddOuter() {
  outer_.push_back(int32_t(mids_.size()));
  uint32_t at = uint32_t(inner_.size());
  mids_.push_back({at, at});
}

void FloatJagged3::AddNullOuter() { outer_.push_back(-1); }

void FloatJagged3::AddSharedOuter(size_t i) {
  int32_t m = outer_.at(i);
  if (m < 0) throw std::invalid_argument("FloatJagged3: cannot share a null entry");
  outer_.push_back(m);
}

void FloatJagged3::AddInner(std::span<const float> floats) {
  // Just the last range in mids_ can grow, because its slots must stay contiguous at the end of
  // inner_.
  if (outer_.empty() || outer_.back() < 0 || size_t(outer_.back()) + 1 != mids_.size())
    throw std::logic_error("FloatJagged3: AddInner needs a fresh outer entry");
  uint32_t at = uint32_t(floats_.size());
  floats_.insert(floats_.end(), floats.begin(), floats.end());
  inner_.push_back(int32_t(runs_.size()));
  // Two points of two floats each give the runs {0, 2} and {2, 4}.
  runs_.push_back({at, uint32_t(floats_.size())});
  mids_.back().end = uint32_t(inner_.size());
}

void FloatJagged3::AddNullInner() {
  if (outer_.empty() || outer_.back() < 0 || size_t(outer_.back()) + 1 != mids_.size())
    throw std::logic_error("FloatJagged3: AddNullInner needs a fresh outer entry");
  inner_.push_back(-1);
  mids_.back().end = uint32_t(inner_.size());
}

void FloatJagged3::Reserve(size_t outer, size_t inner, size_t floats) {
  outer_.reserve(outer);
  mids_.reserve(outer);
  inner_.reserve(inner);
  runs_.reserve(inner);
  floats_.reserve(floats);
}

bool FloatJagged3::operator==(const FloatJagged3& o) const {
  if (Count() != o.Count()) return false;
  for (size_t i = 0; i < Count(); ++i) {
    // Count(i) is 0 for a null entry too, so this test is what tells null from empty.
    if (IsNull(i) != o.IsNull(i)) return false;
    if (IsNull(i)) continue;
    size_t n = Count(i);
    if (n != o.Count(i)) return false;
    for (size_t j = 0; j < n; ++j) {
      if (IsNull(i, j) != o.IsNull(i, j)) return false;
      auto a = At(i, j), b = o.At(i, j);
      if (a.size() != b.size()) return false;
      // Comparing bytes makes 0.0 and -0.0 differ.
      if (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) != 0) return false;
    }
  }
  return true;
}
