/*
 * Appends binary records for the reader tests to one growing byte vector. Each call adds its bytes
 * at the end and returns the builder, so a stream is written as a chain. Nothing is checked: ids,
 * lengths and record order are up to the caller.
 */
#pragma once
// Hand-made object streams for the reader tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class StreamBuilder {
 public:
  std::vector<uint8_t> b;

  StreamBuilder& Byte(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  StreamBuilder& I32(int32_t v) {
    // Low byte first, so 258 gives 02 01 00 00 and -1 gives four FF bytes.
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    return *this;
  }
  StreamBuilder& Header(int32_t root = 1) { return Byte(0).I32(root).I32(-1).I32(1).I32(0); }
  // float[][][] of `length` elements.
  StreamBuilder& Outer(int32_t id, int32_t length) {
    // The last byte, 17, is the length of the type name below and must change with it.
    Byte(7).I32(id).Byte(1).I32(1).I32(length).Byte(3).Byte(17);
    for (char c : std::string("System.Single[][]")) b.push_back(uint8_t(c));
    return *this;
  }
  // float[][] of `length` elements.
  StreamBuilder& Mid(int32_t id, int32_t length) { return Byte(7).I32(id).Byte(1).I32(1).I32(length).Byte(7).Byte(11); }
  StreamBuilder& Ref(int32_t id) { return Byte(9).I32(id); }
  StreamBuilder& Null() { return Byte(10); }
  StreamBuilder& Nulls256(uint8_t n) { return Byte(13).Byte(n); }
  StreamBuilder& Nulls(int32_t n) { return Byte(14).I32(n); }
  StreamBuilder& Floats(int32_t id, std::initializer_list<float> f) {
    Byte(15).I32(id).I32(int32_t(f.size())).Byte(11);
    for (float x : f) {
      uint32_t u;
      std::memcpy(&u, &x, 4);
      I32(int32_t(u));
    }
    return *this;
  }
  StreamBuilder& End() { return Byte(11); }
};
