#pragma once
// A request body read as a batch of wire lines (analytics/EventWire.h):
// the limits first (nothing of an oversized batch is looked at), then every
// line on its own, so the good lines of a batch can be stored while the
// bad ones are refused.
//
// Lines end in '\n' (a "\r\n" ending is taken as well); the last line may
// lack its newline. An empty line is a bad line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "studio/EventRow.h"

class EventBatch {
 public:
  // Over wire::kMaxBodyBytes or wire::kMaxBatchLines: the reason; else
  // empty. Cheap: one pass for the newlines.
  static std::string CheckLimits(std::string_view body);

  // Reads every line of a body that is within the limits.
  static EventBatch Read(std::string_view body);

  std::vector<EventRow> rows;  // the good lines, in order
  size_t rejected = 0;
  std::string firstError;  // "line N: reason" for the first bad line
};
