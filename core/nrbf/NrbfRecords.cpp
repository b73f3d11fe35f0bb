/*
 * Turns a record type byte into a readable phrase with one switch over string literals, so the
 * returned pointer stays valid for the whole run and the caller never frees it.
 */
#include "core/nrbf/NrbfRecords.h"

namespace nrbf {
const char* RecordName(uint8_t type) {
  switch (type) {
    case 0: return "stream header";
    case 1: return "class with id";
    case 2: return "system class with members";
    case 3: return "class with members";
    case 4: return "system class with members and types";
    case 5: return "class with members and types";
    case 6: return "string";
    case 7: return "array";
    case 8: return "typed primitive member";
    case 9: return "member reference";
    case 10: return "null";
    case 11: return "message end";
    case 12: return "library";
    case 13: return "null run (short)";
    case 14: return "null run";
    case 15: return "primitive array";
    case 16: return "object array";
    case 17: return "string array";
    case 21: return "method call";
    case 22: return "method return";
    // Codes 18 to 20 and everything above 22 end here, so test the result for null before building
    // a string from it.
    default: return nullptr;
  }
}
}  // namespace nrbf
