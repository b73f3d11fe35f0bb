// Fuzz target for the sketch library reader (and the text parser of the
// library tools). Whatever the bytes: no crash, no hang, no huge allocation;
// a stream that reads stays within its value budget, prints in bounded
// pieces, and writes back to a stream that reads to the same values.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/nrbf/FloatJagged3Json.h"
#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NrbfReadResult r = NrbfReader::Read({data, size});
  if (r) {
    // Within the budget, and printed in bounded pieces.
    if (r.values > NrbfReader::ValueBudget(size)) std::abort();
    size_t text = 0;
    FloatJagged3Json::Print(*r.value, [&](std::string_view piece) {
      if (piece.size() > FloatJagged3Json::kPieceBytes) std::abort();
      text += piece.size();
      return true;
    });
    if (text < 2) std::abort();
    std::vector<uint8_t> again = NrbfWriter::Write(*r.value);
    NrbfReadResult back = NrbfReader::Read(again);
    if (!back || !(*back.value == *r.value)) std::abort();
    if (NrbfWriter::Write(*back.value) != again) std::abort();
  } else if (r.offset > size) {
    std::abort();
  }
  FloatJagged3Json::Error e;
  auto g = FloatJagged3Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size), e);
  if (!g && e.offset > size) std::abort();
  return 0;
}
