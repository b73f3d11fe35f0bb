#pragma once
// A float[][][] (outer entries -> inner entries -> floats), the object graph
// of the sketch library file. Any outer or inner entry may be null.
//
// It is held flat, as a graph: outer entries point at inner arrays, inner
// entries point at float runs. A stream that references one array twice
// reads into one shared array (never copied), so memory stays in proportion
// to the file, and writing it back keeps the sharing. The builder below only
// ever appends fresh arrays, which is what the game stores.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

class FloatJagged3 {
 public:
  // Number of outer entries.
  size_t Count() const { return outer_.size(); }
  bool IsNull(size_t i) const { return outer_.at(i) < 0; }
  // Number of inner entries of outer entry i (0 when it is null).
  size_t Count(size_t i) const {
    int32_t m = outer_.at(i);
    return m < 0 ? 0 : mids_[size_t(m)].end - mids_[size_t(m)].begin;
  }
  bool IsNull(size_t i, size_t j) const { return InnerSlot(i, j) < 0; }
  // The floats of inner entry (i, j); empty when it is null.
  std::span<const float> At(size_t i, size_t j) const {
    int32_t r = InnerSlot(i, j);
    if (r < 0) return {};
    const Range& run = runs_[size_t(r)];
    return {floats_.data() + run.begin, run.end - run.begin};
  }

  // Building, strictly in order.
  // A new, empty outer entry; the following AddInner calls fill it.
  void AddOuter();
  // A null outer entry.
  void AddNullOuter();
  // An outer entry that shares the inner array of outer entry i (must not
  // be null): the same array, referenced twice.
  void AddSharedOuter(size_t i);
  // Appends an inner entry (a copy of `floats`) to the last outer entry,
  // which must have come from AddOuter.
  void AddInner(std::span<const float> floats);
  void AddNullInner();
  // Reserves room for `outer` entries, `inner` inner entries and `floats`
  // floats in all.
  void Reserve(size_t outer, size_t inner, size_t floats);

  // Same values and nulls in the same places, float bits compared exactly
  // (so NaN equals the same NaN); sharing is not compared.
  bool operator==(const FloatJagged3& other) const;

  // The graph as it is held, for the reader and the writer.
  struct Range {
    uint32_t begin = 0, end = 0;
  };
  const std::vector<int32_t>& OuterSlots() const { return outer_; }   // index into Mids() or -1
  const std::vector<Range>& Mids() const { return mids_; }            // ranges of InnerSlots()
  const std::vector<int32_t>& InnerSlots() const { return inner_; }   // index into Runs() or -1
  const std::vector<Range>& Runs() const { return runs_; }            // ranges of Floats()
  const std::vector<float>& Floats() const { return floats_; }

 private:
  friend class NrbfReader;
  int32_t InnerSlot(size_t i, size_t j) const {
    int32_t m = outer_.at(i);
    if (m < 0) throw std::out_of_range("FloatJagged3: null outer entry");
    const Range& mid = mids_[size_t(m)];
    if (j >= mid.end - mid.begin) throw std::out_of_range("FloatJagged3: inner index");
    return inner_[mid.begin + j];
  }

  std::vector<int32_t> outer_;
  std::vector<Range> mids_;
  std::vector<int32_t> inner_;
  std::vector<Range> runs_;
  std::vector<float> floats_;
};
