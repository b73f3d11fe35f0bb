#include "core/nrbf/NrbfReader.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/math/BitCast.h"
#include "core/nrbf/NrbfRecords.h"
#include "core/platform/Files.h"

namespace {

using namespace nrbf;

// What an object id names.
enum Kind : uint8_t { kNone = 0, kOuter = 3, kMid = 2, kRun = 1 };

// An object table entry: the kind in the top two bits, the index into
// outers_ / mids / runs below. 0 is a free id.
using Obj = uint32_t;
inline constexpr uint32_t kIndexMask = 0x3fffffff;
inline Kind KindOf(Obj o) { return Kind(o >> 30); }

// A jagged array still receiving its elements.
struct Open {
  Kind kind;           // kOuter or kMid
  uint32_t remaining;  // elements still to come
};

const char* TooLarge() { return "more than the 1 GiB a sketch library may have"; }

uint32_t Swap(uint32_t u) { return (u >> 24) | ((u >> 8) & 0xff00) | ((u << 8) & 0xff0000) | (u << 24); }

// The floats of a record, read where they lie in the stream (little-endian,
// any alignment), so a vector can append them without first filling zeros.
struct StreamFloats {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = float;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = float;
  const uint8_t* at;
  float operator*() const {
    uint32_t u;
    std::memcpy(&u, at, 4);
    if constexpr (std::endian::native != std::endian::little) u = Swap(u);
    return BitCast<float>(u);
  }
  StreamFloats& operator++() {
    at += 4;
    return *this;
  }
  StreamFloats operator++(int) {
    StreamFloats old = *this;
    at += 4;
    return old;
  }
  StreamFloats& operator--() {
    at -= 4;
    return *this;
  }
  StreamFloats& operator-=(difference_type n) {
    at -= 4 * n;
    return *this;
  }
  StreamFloats& operator+=(difference_type n) {
    at += 4 * n;
    return *this;
  }
  friend StreamFloats operator+(StreamFloats a, difference_type n) { return a += n; }
  friend difference_type operator-(StreamFloats a, StreamFloats b) { return (a.at - b.at) / 4; }
  friend bool operator==(StreamFloats a, StreamFloats b) { return a.at == b.at; }
};

}  // namespace

class NrbfReader::Parser {
 public:
  Parser(std::span<const uint8_t> b, size_t budget)
      : p_(b.data()), size_(b.size()), budget_(std::min(budget, NrbfReader::kMaxValues)) {}

  NrbfReadResult Run() {
    NrbfReadResult r;
    if (Parse() && Resolve() && CountWalk()) {
      r.value = std::move(out_);
      r.values = walked_;
      return r;
    }
    if (badSlot_ != kNoSlot) {
      // A reference that does not resolve or crosses the budget: find
      // where it was read by reading the stream again (it parsed once, so
      // it parses again).
      Parser again(std::span<const uint8_t>(p_, size_), budget_);
      again.locateKind_ = badKind_;
      again.locate_ = badSlot_;
      again.Parse();
      errorAt_ = again.locatedAt_;
    }
    r.error = std::move(error_);
    r.offset = errorAt_;
    return r;
  }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t budget_;
  size_t walked_ = 0;  // values met by a full walk of the root
  size_t pos_ = 0;
  std::string error_;
  size_t errorAt_ = 0;

  int32_t rootId_ = 0;
  std::vector<Obj> objs_;  // by id
  // Elements of every float[][][] (ids, 0 = null).
  std::vector<int32_t> outerSlots_;
  std::vector<FloatJagged3::Range> outers_;
  // The elements of every float[][] go to out_.inner_ as ids, resolved in
  // place into float run indices after the end record.

  // A reference that did not resolve (slot number and container), and on
  // the second reading, the byte where that slot was read.
  static constexpr size_t kNoSlot = SIZE_MAX;
  size_t badSlot_ = kNoSlot;
  Kind badKind_ = kNone;
  size_t locate_ = kNoSlot;
  Kind locateKind_ = kNone;
  size_t locatedAt_ = 0;
  size_t slotBudget_ = 0;  // element slots the stream may still declare
  Open stack_[2];
  int depth_ = 0;
  FloatJagged3 out_;

  bool Fail(size_t at, std::string what) {
    error_ = std::move(what);
    errorAt_ = at;
    return false;
  }
  bool Cut(const char* reading) { return Fail(size_, std::string("stream cut short while reading ") + reading); }
  size_t Left() const { return size_ - pos_; }

  bool I32(int32_t& v, const char* what) {
    v = 0;
    if (Left() < 4) return Cut(what);
    uint32_t u;
    std::memcpy(&u, p_ + pos_, 4);
    if constexpr (std::endian::native != std::endian::little) u = Swap(u);
    v = int32_t(u);
    pos_ += 4;
    return true;
  }
  bool U8(uint8_t& v, const char* what) {
    v = 0;
    if (Left() < 1) return Cut(what);
    v = p_[pos_++];
    return true;
  }

  bool Header() {
    uint8_t type;
    if (!U8(type, "the stream header")) return false;
    if (type != kHeader) return Fail(0, "not an object stream: no stream header");
    int32_t root, header, major, minor;
    if (!I32(root, "the stream header") || !I32(header, "the stream header") ||
        !I32(major, "the stream header") || !I32(minor, "the stream header"))
      return false;
    if (root <= 0) return Fail(1, "bad root object id " + std::to_string(root));
    if (header != -1 || major != 1 || minor != 0) return Fail(5, "unsupported stream header");
    rootId_ = root;
    return true;
  }

  // Registers object `id` (read at `at`) as `kind` number `index`.
  bool Define(int32_t id, size_t at, Kind kind, uint32_t index) {
    if (id > 0 && size_t(id) < objs_.size() && objs_[size_t(id)] == 0) {
      objs_[size_t(id)] = (uint32_t(kind) << 30) | index;
      return true;
    }
    if (id <= 0) return Fail(at, "bad object id " + std::to_string(id));
    // Ids of a real stream never exceed the number of its records.
    if (size_t(id) > size_) return Fail(at, "object id " + std::to_string(id) + " out of range");
    if (size_t(id) >= objs_.size()) objs_.resize(std::min(size_ + 1, std::max(size_t(id) + 1, objs_.size() * 2)));
    if (objs_[size_t(id)] != 0) return Fail(at, "object id " + std::to_string(id) + " used twice");
    objs_[size_t(id)] = (uint32_t(kind) << 30) | index;
    return true;
  }

  // A BinaryArray record (its type byte already read at `at`). Sets `kind`
  // and `id` and opens it for its elements.
  bool Jagged(size_t at, Kind expect, Kind& kind, int32_t& id) {
    if (!I32(id, "an array")) return false;
    uint8_t arrayType = 0;
    if (!U8(arrayType, "an array")) return false;
    if (arrayType != kArraySingle && arrayType != kArrayJagged)
      return Fail(pos_ - 1, "array of shape " + std::to_string(arrayType) + " is not part of a float[][][]");
    int32_t rank = 0, length = 0;
    if (!I32(rank, "an array")) return false;
    if (rank != 1) return Fail(pos_ - 4, "array of rank " + std::to_string(rank) + " is not part of a float[][][]");
    size_t lengthAt = pos_;
    if (!I32(length, "an array")) return false;
    uint8_t elementType = 0;
    if (!U8(elementType, "an array")) return false;
    if (elementType == kTypePrimitiveArray) {
      uint8_t prim = 0;
      if (!U8(prim, "an array")) return false;
      if (prim != kPrimitiveSingle) return Fail(pos_ - 1, "array of arrays of another type than float");
      kind = kMid;
    } else if (elementType == kTypeSystemClass) {
      // Length-prefixed name, 7 bits a byte.
      size_t nameAt = pos_;
      uint32_t n = 0;
      for (int shift = 0;; shift += 7) {
        uint8_t c = 0;
        if (!U8(c, "a type name")) return false;
        if (shift == 28 && (c & 0xf0)) return Fail(nameAt, "bad type name length");
        n |= uint32_t(c & 0x7f) << shift;
        if (!(c & 0x80)) break;
      }
      if (n > Left()) return Cut("a type name");
      std::string_view name(reinterpret_cast<const char*>(p_ + pos_), n);
      pos_ += n;
      if (name != kSingleJagged2)
        return Fail(nameAt, "array of " + std::string(name.substr(0, 64)) + " is not part of a float[][][]");
      kind = kOuter;
    } else {
      return Fail(pos_ - 1, "array of element type " + std::to_string(elementType) + " is not part of a float[][][]");
    }
    if (expect != kNone && kind != expect)
      return Fail(at, expect == kMid ? "array in place of a float[][]" : "array in place of a float array");
    if (length < 0) return Fail(lengthAt, "negative array length " + std::to_string(length));
    // Null runs let a few bytes stand for many elements, so the elements
    // of all arrays together are held to the value budget, not the bytes.
    if (size_t(length) > slotBudget_)
      return Fail(lengthAt, "array length " + std::to_string(length) + " is more than the stream can hold (" +
                                BudgetText() + ")");
    slotBudget_ -= size_t(length);

    if (kind == kOuter) {
      if (!Define(id, at + 1, kOuter, uint32_t(outers_.size()))) return false;
      uint32_t b = uint32_t(outerSlots_.size());
      outers_.push_back({b, b + uint32_t(length)});
    } else {
      if (!Define(id, at + 1, kMid, uint32_t(out_.mids_.size()))) return false;
      uint32_t b = uint32_t(out_.inner_.size());
      out_.mids_.push_back({b, b + uint32_t(length)});
    }
    if (length > 0) stack_[depth_++] = {kind, uint32_t(length)};
    return true;
  }

  // An ArraySinglePrimitive record (type byte already read at `at`).
  bool Floats(size_t at, int32_t& id) {
    if (!I32(id, "a float array")) return false;
    int32_t length;
    size_t lengthAt = pos_;
    if (!I32(length, "a float array")) return false;
    uint8_t prim;
    if (!U8(prim, "a float array")) return false;
    if (prim != kPrimitiveSingle)
      return Fail(pos_ - 1, "array of primitive type " + std::to_string(prim) + " is not part of a float[][][]");
    if (length < 0) return Fail(lengthAt, "negative array length " + std::to_string(length));
    if (size_t(length) > Left() / 4)
      return Fail(lengthAt, "array length " + std::to_string(length) + " is more than the stream holds");
    if (!Define(id, at + 1, kRun, uint32_t(out_.runs_.size()))) return false;
    AppendFloats(size_t(length));
    return true;
  }

  // The `n` floats at the read position become the next float run.
  void AppendFloats(size_t n) {
    auto& f = out_.floats_;
    const uint32_t b = uint32_t(f.size());
    const StreamFloats first{p_ + pos_};
    if (n <= 3) {  // a point
      for (size_t i = 0; i < n; ++i) f.push_back(*(first + std::ptrdiff_t(i)));
    } else {
      f.insert(f.end(), first, first + std::ptrdiff_t(n));
    }
    pos_ += n * 4;
    out_.runs_.push_back({b, uint32_t(f.size())});
  }

  // The common record: a float array, one per point, at the top level
  // where references lead to it or in place inside a float[][]. Takes one
  // when it is well formed and its id is free in the table as it stands,
  // and returns its id; anything else is left for the full reading, which
  // reports it or grows the table, and 0 is returned.
  int32_t TakeFloats() {
    if (Left() < 10 || p_[pos_] != kArraySinglePrimitive || p_[pos_ + 9] != kPrimitiveSingle) return 0;
    uint32_t id, length;
    std::memcpy(&id, p_ + pos_ + 1, 4);
    std::memcpy(&length, p_ + pos_ + 5, 4);
    if constexpr (std::endian::native != std::endian::little) {
      id = Swap(id);
      length = Swap(length);
    }
    if (int32_t(id) <= 0 || id >= objs_.size() || objs_[id] != 0 || int32_t(length) < 0 || length > (Left() - 10) / 4)
      return 0;
    objs_[id] = (uint32_t(kRun) << 30) | uint32_t(out_.runs_.size());
    pos_ += 10;
    AppendFloats(length);
    return int32_t(id);
  }
  void InlinePoints(Open& top) {
    while (top.remaining > 0) {
      const size_t at = pos_;
      const int32_t id = TakeFloats();
      if (!id) return;
      Slot(kMid, id, at);
      --top.remaining;
    }
  }

  void Slot(Kind container, int32_t id, size_t at) {
    std::vector<int32_t>& slots = container == kOuter ? outerSlots_ : out_.inner_;
    if (slots.size() == locate_ && container == locateKind_) locatedAt_ = at;
    slots.push_back(id);
  }
  void NullSlots(Kind container, uint32_t count, size_t at) {
    std::vector<int32_t>& slots = container == kOuter ? outerSlots_ : out_.inner_;
    if (container == locateKind_ && locate_ >= slots.size() && locate_ - slots.size() < count) locatedAt_ = at;
    slots.insert(slots.end(), count, 0);
  }

  // One element record of the innermost open array.
  bool Element() {
    Open& top = stack_[depth_ - 1];
    const Kind container = top.kind;
    size_t at = pos_;
    uint8_t type = p_[pos_++];
    uint32_t count = 1;
    switch (type) {
      case kMemberReference: {
        int32_t id;
        if (!I32(id, "a reference")) return false;
        if (id <= 0) return Fail(at + 1, "bad reference id " + std::to_string(id));
        Slot(container, id, at);
        break;
      }
      case kObjectNull:
        Slot(container, 0, at);
        break;
      case kObjectNullMultiple256: {
        uint8_t n;
        if (!U8(n, "a null run")) return false;
        count = n;
        break;
      }
      case kObjectNullMultiple: {
        int32_t n;
        if (!I32(n, "a null run")) return false;
        if (n < 0) return Fail(at + 1, "negative null count " + std::to_string(n));
        count = uint32_t(n);
        break;
      }
      case kBinaryArray:
      case kArraySinglePrimitive: {
        // An array written in place of a reference. It must be of the kind
        // the container holds, which also keeps the nesting two deep. The
        // container is closed first if this is its last element, so the
        // array opened here goes on top.
        if (--top.remaining == 0) --depth_;
        int32_t id;
        if (type == kBinaryArray) {
          if (container != kOuter) return Fail(at, "array in place of a float array");
          Kind kind;
          if (!Jagged(at, kMid, kind, id)) return false;
        } else {
          if (container != kMid) return Fail(at, "float array in place of a float[][]");
          if (!Floats(at, id)) return false;
        }
        Slot(container, id, at);
        return true;
      }
      case kMessageEnd:
        return Fail(at, "stream ends inside an array");
      default:
        return BadRecord(at, type, "inside an array");
    }
    if (type == kObjectNullMultiple256 || type == kObjectNullMultiple) {
      if (count > top.remaining)
        return Fail(at, std::to_string(count) + " nulls for " + std::to_string(top.remaining) + " elements left");
      NullSlots(container, count, at);
      top.remaining -= count;
    } else {
      --top.remaining;
    }
    if (top.remaining == 0) --depth_;
    return true;
  }

  bool BadRecord(size_t at, uint8_t type, const char* where) {
    const char* name = RecordName(type);
    if (!name) return Fail(at, "unknown record type " + std::to_string(type));
    return Fail(at, std::string("unexpected ") + name + " record " + where + ": not a float[][][]");
  }

  // Room for a library of points of two floats, which is what the game
  // writes (a reference, then an 18-byte record per point): its vectors
  // then never reallocate. Other streams grow them as they go. Bounded by
  // the bytes, so no stream reserves more than a few times its size.
  void ReserveForSize() {
    const size_t points = size_ / 23;
    out_.floats_.reserve(2 * points + 16);
    out_.runs_.reserve(points + 16);
    out_.inner_.reserve(points + 16);
    objs_.reserve(std::min(size_ + 1, points + 64));
  }

  bool Parse() {
    if (size_ > NrbfReader::kMaxStreamBytes) return Fail(0, "stream of " + std::to_string(size_) + " bytes is " + TooLarge());
    slotBudget_ = budget_;
    ReserveForSize();
    if (!Header()) return false;
    for (;;) {
      if (Left() == 0) return Cut(depth_ ? "array elements" : "the next record");
      if (depth_ > 0) {
        // The common case: a run of references to arrays.
        Open& top = stack_[depth_ - 1];
        if (p_[pos_] == kMemberReference) {
          while (top.remaining > 0 && Left() >= 5 && p_[pos_] == kMemberReference) {
            uint32_t u;
            std::memcpy(&u, p_ + pos_ + 1, 4);
            if constexpr (std::endian::native != std::endian::little) u = Swap(u);
            if (int32_t(u) <= 0) break;
            Slot(top.kind, int32_t(u), pos_);
            pos_ += 5;
            --top.remaining;
          }
          if (top.remaining == 0) {
            --depth_;
            continue;
          }
          if (Left() == 0) continue;
        }
        if (top.kind == kMid && p_[pos_] == kArraySinglePrimitive) {
          InlinePoints(top);
          if (top.remaining == 0) {
            --depth_;
            continue;
          }
          if (Left() == 0) continue;
        }
        if (!Element()) return false;
        continue;
      }
      if (p_[pos_] == kArraySinglePrimitive) {
        while (TakeFloats()) {
        }
        if (Left() == 0) continue;
      }
      size_t at = pos_;
      uint8_t type = p_[pos_++];
      Kind kind;
      int32_t id;
      switch (type) {
        case kBinaryArray:
          if (!Jagged(at, kNone, kind, id)) return false;
          break;
        case kArraySinglePrimitive:
          if (!Floats(at, id)) return false;
          break;
        case kMessageEnd:
          if (Left() != 0) return Fail(pos_, "bytes after the end of the stream");
          return true;
        case kMemberReference:
        case kObjectNull:
        case kObjectNullMultiple256:
        case kObjectNullMultiple:
          return BadRecord(at, type, "outside an array");
        default:
          return BadRecord(at, type, "at the top level");
      }
    }
  }

  Obj Lookup(int32_t id) const { return size_t(id) < objs_.size() ? objs_[size_t(id)] : 0; }

  // Turns the ids of one container's slots into indices, checking that
  // every reference names an array of the kind the container holds.
  bool ResolveSlots(std::vector<int32_t>& slots, Kind container) {
    const Kind want = container == kOuter ? kMid : kRun;
    const Obj* objs = objs_.data();
    const size_t n = objs_.size();
    for (size_t k = 0; k < slots.size(); ++k) {
      int32_t& s = slots[k];
      if (s == 0) {
        s = -1;
        continue;
      }
      Obj o = size_t(s) < n ? objs[size_t(s)] : 0;
      if (KindOf(o) == want) {
        s = int32_t(o & kIndexMask);
        continue;
      }
      badSlot_ = k;
      badKind_ = container;
      if (o == 0) return Fail(0, "reference to object " + std::to_string(s) + ", which the stream does not hold");
      return Fail(0, "reference to object " + std::to_string(s) +
                         (want == kMid ? ", which is not a float[][]" : ", which is not a float array"));
    }
    return true;
  }

  std::string BudgetText() const {
    return "at most " + std::to_string(budget_) + " values for a stream of " + std::to_string(size_) + " bytes";
  }

  // Counts what a walk of the root meets: each sketch entry, and for each
  // that is an array, its point entries and their floats, as often as the
  // array is referenced. Stops at the reference that crosses the budget.
  bool CountWalk() {
    const auto& mids = out_.mids_;
    const auto& inner = out_.inner_;
    const auto& runs = out_.runs_;
    auto runLength = [&](int32_t s) -> size_t { return s < 0 ? 0 : runs[size_t(s)].end - runs[size_t(s)].begin; };
    // What one reference to each float[][] costs, capped past the budget.
    std::vector<size_t> cost(mids.size());
    for (size_t m = 0; m < mids.size(); ++m) {
      size_t c = 0;
      for (uint32_t k = mids[m].begin; k < mids[m].end && c <= budget_; ++k) c += 1 + runLength(inner[k]);
      cost[m] = c;
    }
    size_t total = 0;
    const auto& root = out_.outer_;
    const uint32_t rootBegin = outers_[Lookup(rootId_) & kIndexMask].begin;
    for (size_t i = 0; i < root.size(); ++i) {
      int32_t m = root[i];
      size_t here = 1 + (m < 0 ? 0 : cost[size_t(m)]);
      if (here <= budget_ - total) {
        total += here;
        continue;
      }
      // Find the entry that crosses: this sketch's own, or one of its points.
      badKind_ = kOuter;
      badSlot_ = rootBegin + i;
      if (++total <= budget_ && m >= 0) {
        for (uint32_t k = mids[size_t(m)].begin; k < mids[size_t(m)].end; ++k) {
          total += 1 + runLength(inner[k]);
          if (total > budget_) {
            badKind_ = kMid;
            badSlot_ = k;
            break;
          }
        }
      }
      return Fail(0, "sketch " + std::to_string(i) + " takes the library past its value budget (" + BudgetText() +
                         ", an array counting again at every reference)");
    }
    walked_ = total;
    return true;
  }

  bool Resolve() {
    Obj root = Lookup(rootId_);
    if (root == 0) return Fail(1, "root object " + std::to_string(rootId_) + " is missing");
    if (KindOf(root) != kOuter) return Fail(1, "the root object is not a float[][][]");
    if (!ResolveSlots(outerSlots_, kOuter) || !ResolveSlots(out_.inner_, kMid)) return false;
    const auto& r = outers_[root & kIndexMask];
    out_.outer_.assign(outerSlots_.begin() + r.begin, outerSlots_.begin() + r.end);
    return true;
  }
};

NrbfReadResult NrbfReader::Read(std::span<const uint8_t> bytes, size_t valueBudget) {
  return Parser(bytes, valueBudget).Run();
}

std::optional<std::vector<uint8_t>> NrbfReader::LoadFile(const std::string& path, std::string& error) {
  std::string why;
  std::optional<std::vector<uint8_t>> bytes = Files::ReadAll(path, kMaxStreamBytes, &why);
  if (!bytes) error = why.starts_with("too large") ? "file " + why + ", " + TooLarge() : "cannot read the file: " + why;
  return bytes;
}
