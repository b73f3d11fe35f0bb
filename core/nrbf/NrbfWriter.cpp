/*
 * Serialises the graph in three passes: the root's references, then those of each middle array
 * met, then the float runs. One lambda turns a slot into a null or a reference record, hands out
 * ids and queues an array the first time it is met. Each later pass drains the queue filled by the
 * one before, so the order of the passes fixes both the ids and the layout, and an array that
 * nothing refers to is not written.
 */
#include "core/nrbf/NrbfWriter.h"

#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "core/math/BitCast.h"
#include "core/nrbf/NrbfRecords.h"

namespace {

class Out {
 public:
  explicit Out(size_t reserve) { b_.reserve(reserve); }
  void Byte(uint8_t v) { b_.push_back(v); }
  void I32(int32_t v) {
    uint32_t u = uint32_t(v);
    uint8_t le[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    b_.insert(b_.end(), le, le + 4);
  }
  void String(std::string_view s) {
    // Length prefix: 7 bits a byte, low bits first.
    size_t n = s.size();
    do {
      uint8_t c = uint8_t(n & 0x7f);
      n >>= 7;
      // The high bit says that another length byte follows. A length of 300 gives 0xAC then 0x02,
      // and an empty string still writes a single 0 because the loop body runs once.
      Byte(n ? uint8_t(c | 0x80) : c);
    } while (n);
    b_.insert(b_.end(), s.begin(), s.end());
  }
  void Floats(const float* f, size_t n) {
    size_t at = b_.size();
    b_.resize(at + n * 4);
    if constexpr (std::endian::native == std::endian::little) {
      // An empty run may come with a null pointer, which memcpy must not be given even for zero
      // bytes.
      if (n) std::memcpy(b_.data() + at, f, n * 4);
    } else {
      for (size_t i = 0; i < n; ++i) {
        uint32_t u = BitCast<uint32_t>(f[i]);
        for (int k = 0; k < 4; ++k) b_[at + i * 4 + size_t(k)] = uint8_t(u >> (8 * k));
      }
    }
  }
  std::vector<uint8_t> Take() { return std::move(b_); }

 private:
  std::vector<uint8_t> b_;
};

// Stops short of the element type, which differs between the root and the middle arrays, so the
// caller must write the type bytes straight after it.
void JaggedHeader(Out& o, int32_t id, size_t length) {
  o.Byte(nrbf::kBinaryArray);
  o.I32(id);
  o.Byte(nrbf::kArrayJagged);
  o.I32(1);  // rank
  o.I32(int32_t(length));
}

}  // namespace

std::vector<uint8_t> NrbfWriter::Write(const FloatJagged3& g) {
  const auto& outer = g.OuterSlots();
  const auto& mids = g.Mids();
  const auto& inner = g.InnerSlots();
  const auto& runs = g.Runs();

  // Lengths and ids are 32-bit in the stream.
  if (outer.size() + inner.size() >= size_t(INT32_MAX) - 2 || g.Floats().size() >= size_t(INT32_MAX))
    throw std::length_error("NrbfWriter: graph too large for the stream");

  // Exact size for a graph without sharing; shared arrays only make it smaller.
  size_t size = 17 + 1 + 4 + 1 + 4 + 4 + 1 + 1 + nrbf::kSingleJagged2.size() + outer.size() * 5 +
                mids.size() * 16 + inner.size() * 5 + runs.size() * 10 + g.Floats().size() * 4 + 1;
  Out o(size);

  o.Byte(nrbf::kHeader);
  o.I32(1);   // root id
  o.I32(-1);  // header id
  o.I32(1);   // major version
  o.I32(0);   // minor version

  // Zero marks an array not met yet, which is unambiguous because the root holds id 1 and the
  // others start at 2.
  std::vector<int32_t> midId(mids.size(), 0), runId(runs.size(), 0);
  std::vector<uint32_t> midQueue, runQueue;
  midQueue.reserve(mids.size());
  runQueue.reserve(runs.size());
  int32_t next = 2;

  auto reference = [&](int32_t slot, std::vector<int32_t>& ids, std::vector<uint32_t>& queue) {
    if (slot < 0) {
      o.Byte(nrbf::kObjectNull);
      return;
    }
    int32_t& id = ids[size_t(slot)];
    if (id == 0) {
      id = next;
      queue.push_back(uint32_t(slot));
    }
    // Advances on repeats too, but not on nulls. For outer slots A, A, B the references carry ids
    // 2, 2 and 4, with 3 left unused.
    ++next;
    o.Byte(nrbf::kMemberReference);
    o.I32(id);
  };

  JaggedHeader(o, 1, outer.size());
  o.Byte(nrbf::kTypeSystemClass);
  o.String(nrbf::kSingleJagged2);
  for (int32_t m : outer) reference(m, midId, midQueue);

  // Every float[][] is queued before any float[] is, so breadth first order
  // is simply all middle arrays, then all float arrays, each in queue order.
  for (uint32_t m : midQueue) {
    const auto& r = mids[m];
    JaggedHeader(o, midId[m], r.end - r.begin);
    o.Byte(nrbf::kTypePrimitiveArray);
    o.Byte(nrbf::kPrimitiveSingle);
    for (uint32_t k = r.begin; k < r.end; ++k) reference(inner[k], runId, runQueue);
  }
  const float* floats = g.Floats().data();
  for (uint32_t f : runQueue) {
    const auto& r = runs[f];
    o.Byte(nrbf::kArraySinglePrimitive);
    o.I32(runId[f]);
    o.I32(int32_t(r.end - r.begin));
    o.Byte(nrbf::kPrimitiveSingle);
    o.Floats(floats + r.begin, r.end - r.begin);
  }
  o.Byte(nrbf::kMessageEnd);
  return o.Take();
}
