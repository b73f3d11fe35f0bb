#include "app/commands/SliceCommand.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/commands/Commands.h"
#include "core/math/FloatText.h"
#include "core/platform/Files.h"
#include "meshslice/MeshSplitter.h"

namespace {

std::string FirstLine(const std::string& s) {
  size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  size_t end = s.find_first_of("\r\n", start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool Parse(const std::string& text, bool triangulate, tinyobj::ObjReader& reader, std::string& error) {
  tinyobj::ObjReaderConfig config;
  config.triangulate = triangulate;
  config.vertex_color = false;
  // An empty material text: "mtllib" lines open nothing.
  if (reader.ParseFromString(text, "", config)) return true;
  std::string why = FirstLine(reader.Error());
  error = "cannot read the OBJ data" + (why.empty() ? std::string() : ": " + why);
  return false;
}

// The reader takes what it cannot read as a number for 0 and keeps only
// the low 32 bits of an index, so the text is looked over first, the way
// the reader splits it: lines end at "\n", "\r\n", a lone "\r" or a NUL
// byte, a vertex line's first three words are its coordinates and a
// texture line's first two, and a face corner is "v", "v/t", "v//n" or
// "v/t/n", each index read as an integer prefix.
class ObjScan {
 public:
  explicit ObjScan(std::string_view text) : text_(text) {}

  bool Check(std::string& error) {
    // Faces may name vertices defined after them, so the totals come first.
    ForEachLine([&](const char* token, size_t) {
      if (IsVertex(token)) ++totalVertices_;
      if (IsTexture(token)) ++totalUvs_;
      return true;
    });
    return ForEachLine([&](const char* token, size_t line) {
      if (IsVertex(token)) {
        ++vertices_;
        return Coordinates(token + 2, 3, line, error);
      }
      if (IsTexture(token)) {
        ++uvs_;
        return Coordinates(token + 3, 2, line, error);
      }
      if (token[0] == 'f' && IsBlank(token[1])) return Face(token + 2, line, error);
      return true;
    });
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  static bool IsVertex(const char* t) { return t[0] == 'v' && IsBlank(t[1]); }
  static bool IsTexture(const char* t) { return t[0] == 'v' && t[1] == 't' && IsBlank(t[2]); }

  // Calls `f(first word, line number)` for every line that is not blank or
  // a comment, until it returns false.
  template <class F>
  bool ForEachLine(F&& f) {
    std::string line;
    size_t number = 0, at = 0;
    while (at < text_.size()) {
      size_t end = at;
      while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
      line.assign(text_.substr(at, end - at));
      at = end;
      if (at < text_.size() && text_[at] == '\r') ++at;
      if (at < text_.size() && text_[at] == '\n' && (at == end || text_[end] == '\r')) ++at;
      ++number;
      const char* token = line.c_str();
      token += std::strspn(token, " \t");
      if (token[0] == '\0' || token[0] == '#') continue;
      if (!f(token, number)) return false;
    }
    return true;
  }

  // A word as it may be shown in a message: printable, and not too long.
  static std::string Shown(std::string_view word) {
    std::string out;
    for (char c : word.substr(0, 24)) out += (c > 0x20 && c < 0x7f) ? c : '?';
    if (word.size() > 24) out += "...";
    return out;
  }

  bool Coordinates(const char* token, int count, size_t line, std::string& error) {
    for (int i = 0; i < count; ++i) {
      token += std::strspn(token, " \t");
      size_t n = std::strcspn(token, " \t\r");
      std::string_view word(token, n);
      token += n;
      if (word.empty()) continue;  // a missing coordinate reads as 0
      if (!FiniteNumber(word)) {
        error = "line " + std::to_string(line) + ": the coordinate " + Shown(word) + " is not a finite number";
        return false;
      }
    }
    return true;
  }

  // Decimal digits with an optional sign, point and exponent, finite in
  // single precision: the forms the reader itself understands, minus nan
  // and inf.
  static bool FiniteNumber(std::string_view word) {
    if (word.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
    double v = 0;
#if defined(__cpp_lib_to_chars)
    const std::string_view digits =
        word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+' ? word.substr(1) : word;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) return std::isfinite(float(v));
    if (r.ec != std::errc::result_out_of_range) return false;
    // Out of range either way: strtod tells an underflow to zero, which
    // reads as 0, from an overflow.
#endif
    std::string s(word);
    char* stop = nullptr;
    v = std::strtod(s.c_str(), &stop);
    return stop == s.c_str() + s.size() && std::isfinite(v) && std::isfinite(float(v));
  }

  // An index as the reader's integer prefix reads it, kept as written.
  struct Index {
    std::string text;  // sign and digits, "0" when there are none
    bool negative = false;
    unsigned long long size = 0;  // saturates far above any count
  };
  static Index ReadIndex(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    Index ix;
    if (*p == '+' || *p == '-') {
      ix.negative = *p == '-';
      if (ix.negative) ix.text = "-";
      ++p;
    }
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p)
      ix.size = ix.size > 1'000'000'000'000ULL ? ix.size : ix.size * 10 + unsigned(*p - '0');
    if (p == digits) return Index{"0", false, 0};
    ix.text.append(digits, p);
    return ix;
  }

  // `what` ("vertex") index `ix` against `before` entries so far and
  // `total` in the file.
  static bool InRange(const Index& ix, const char* what, const char* plural, long long before, long long total,
                      size_t line, std::string& error) {
    const bool zero = ix.size == 0;
    const bool early = ix.negative && ix.size > static_cast<unsigned long long>(before);
    const bool past = !ix.negative && ix.size > static_cast<unsigned long long>(total);
    if (!zero && !early && !past) return true;
    std::string where = "line " + std::to_string(line) + ": a face names " + what + " " + Shown(ix.text);
    if (zero) {
      error = where + ", but " + plural + " count from 1";
    } else if (early) {
      error = where + " but only " + std::to_string(before) + " " + plural + " come before it";
    } else {
      error = where + " but the file has " + std::to_string(total) + " " + plural;
    }
    return false;
  }

  bool Face(const char* token, size_t line, std::string& error) {
    auto skip = [&] { token += std::strcspn(token, "/ \t\r"); };
    token += std::strspn(token, " \t");
    while (*token != '\0' && *token != '\r' && *token != '\n') {
      if (!InRange(ReadIndex(token), "vertex", "vertices", vertices_, totalVertices_, line, error)) return false;
      skip();
      if (*token == '/') {
        ++token;
        if (*token == '/') {  // v//n: normals are not used
          ++token;
          skip();
        } else {
          if (!InRange(ReadIndex(token), "texture coordinate", "texture coordinates", uvs_, totalUvs_, line, error))
            return false;
          skip();
          if (*token == '/') {
            ++token;
            skip();
          }
        }
      }
      token += std::strspn(token, " \t\r");
    }
    return true;
  }

  std::string_view text_;
  long long totalVertices_ = 0, totalUvs_ = 0;
  long long vertices_ = 0, uvs_ = 0;  // defined before the current line
};

// Every corner names an existing vertex and, if any, texture coordinate.
bool CheckIndices(const tinyobj::ObjReader& reader, std::string& error) {
  const tinyobj::attrib_t& at = reader.GetAttrib();
  const long long vertexCount = static_cast<long long>(at.vertices.size() / 3);
  const long long uvCount = static_cast<long long>(at.texcoords.size() / 2);
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    size_t corner = 0;
    for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
      for (unsigned k = 0; k < shape.mesh.num_face_vertices[f]; ++k, ++corner) {
        if (corner >= shape.mesh.indices.size()) {
          error = "a face lists more corners than the file holds";
          return false;
        }
        const tinyobj::index_t& ix = shape.mesh.indices[corner];
        if (ix.vertex_index < 0 || ix.vertex_index >= vertexCount) {
          error = "a face names vertex " + std::to_string(ix.vertex_index + 1LL) + " but the file has " +
                  std::to_string(vertexCount) + " vertices";
          return false;
        }
        if (ix.texcoord_index < -1 || ix.texcoord_index >= uvCount) {
          error = "a face names texture coordinate " + std::to_string(ix.texcoord_index + 1LL) +
                  " but the file has " + std::to_string(uvCount);
          return false;
        }
      }
    }
  }
  return true;
}


// "PX,PY,PZ,NX,NY,NZ": six numbers, finite in single precision.
bool ParsePlane(const std::string& s, float (&out)[6]) {
  size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    size_t end = s.find(',', at);
    if ((end == std::string::npos) != (i == 5)) return false;
    std::string part = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (part.empty()) return false;
    char* stop = nullptr;
    double v = std::strtod(part.c_str(), &stop);
    if (stop != part.c_str() + part.size() || !std::isfinite(v) || !std::isfinite(float(v))) return false;
    out[i] = float(v);
    at = end + 1;
  }
  return true;
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "inkfist: slice: %s\nusage: inkfist slice MESH.obj --plane PX,PY,PZ,NX,NY,NZ --out DIR\n",
               what.c_str());
  return 2;
}

// What either reader hands on: positions and texture coordinates as read,
// and the corners of the triangles in file order (0-based; uv -1 for none).
struct ObjData {
  struct Corner {
    int32_t vertex, uv;
  };
  std::vector<float> vertices, texcoords;
  std::vector<Corner> corners;
};

// Reads the plain files most tools write (v, vt and vn lines, faces of
// three or four corners, comments, nothing else) in one pass over the text,
// to exactly what the library reader makes of them: the same numbers to
// the bit, by the same arithmetic, and a quad split along its shorter
// diagonal as it splits one. Anything else, and anything the library
// reader would refuse or read oddly, is not read here: Read returns false
// and the text goes to the library reader and its messages.
class QuickObjReader {
 public:
  explicit QuickObjReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Read(ObjData& out) {
    // Room for a mesh of triangles with few shared corners; more only grows.
    out.vertices.reserve(size_t(end_ - p_) / 40 * 3);
    out.corners.reserve(size_t(end_ - p_) / 12);
    int32_t maxVertex = -1, maxUv = -1;
    std::vector<size_t> quads;  // where each quad's six corners start
    while (p_ < end_) {
      SkipBlanks();
      if (p_ == end_) break;
      const char c = *p_;
      if (c == '\n' || c == '\r') {
        EndLine();
        continue;
      }
      if (c == '#') {
        SkipLine();
        continue;
      }
      const char next = At(1);
      if (c == 'v' && IsBlank(next)) {
        p_ += 2;
        for (int i = 0; i < 3; ++i)
          if (!Coordinate(out.vertices)) return false;
        SkipLine();  // colours, which are not used
      } else if (c == 'v' && next == 't' && IsBlank(At(2))) {
        p_ += 3;
        for (int i = 0; i < 2; ++i)
          if (!Coordinate(out.texcoords)) return false;
        SkipLine();
      } else if (c == 'v' && next == 'n' && IsBlank(At(2))) {
        SkipLine();  // normals are made from the triangles
      } else if (c == 'f' && IsBlank(next)) {
        p_ += 2;
        ObjData::Corner face[4];
        int n = 0;
        const int32_t vertices = int32_t(out.vertices.size() / 3), uvs = int32_t(out.texcoords.size() / 2);
        for (SkipBlanks(); !AtLineEnd(); SkipBlanks()) {
          if (n == 4) return false;
          ObjData::Corner& k = face[n++];
          k.uv = -1;
          int32_t normal;
          if (!Index(vertices, k.vertex)) return false;
          if (At(0) == '/') {
            ++p_;
            if (At(0) != '/' && !Index(uvs, k.uv)) return false;
            if (At(0) == '/') {
              ++p_;
              if (!Index(INT32_MAX, normal)) return false;  // any but 0: normals are not used
            }
          }
          if (!AtLineEnd() && !IsBlank(At(0))) return false;
          maxVertex = std::max(maxVertex, k.vertex);
          maxUv = std::max(maxUv, k.uv);
        }
        if (n < 3) return false;
        if (n == 4) quads.push_back(out.corners.size());
        out.corners.insert(out.corners.end(), face, face + n);
        if (n == 4) out.corners.insert(out.corners.end(), 2, ObjData::Corner{});
      } else {
        return false;
      }
    }
    if (maxVertex >= int32_t(out.vertices.size() / 3) || maxUv >= int32_t(out.texcoords.size() / 2)) return false;
    for (size_t at : quads) SplitQuad(out.vertices, &out.corners[at]);
    return true;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  static bool IsDigit(char c) { return unsigned(c - '0') < 10; }
  char At(size_t i) const { return size_t(end_ - p_) > i ? p_[i] : '\n'; }
  bool AtLineEnd() const { return p_ == end_ || *p_ == '\n' || *p_ == '\r'; }
  void SkipBlanks() {
    while (p_ < end_ && IsBlank(*p_)) ++p_;
  }
  // Past the line's end: "\n", "\r\n" or a lone "\r".
  void EndLine() {
    if (*p_ == '\r' && end_ - p_ > 1 && p_[1] == '\n') ++p_;
    ++p_;
  }
  void SkipLine() {
    while (!AtLineEnd()) ++p_;
    if (p_ < end_) EndLine();
  }
  // A word ends at a blank or the line's end; a NUL byte, which would end
  // the line for the library reader, ends the quick reading instead.
  bool AtWordEnd() const { return AtLineEnd() || IsBlank(*p_); }

  // One coordinate: a missing one reads as 0, as it does for the library
  // reader. Only "[+-]digits[.digits][e[+-]digits]" of modest length is
  // read, with the library reader's own arithmetic (digit by digit, a
  // table of tenths, then powers of 5 and 2).
  bool Coordinate(std::vector<float>& out) {
    SkipBlanks();
    if (AtWordEnd()) {
      out.push_back(0.0f);
      return true;
    }
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (*p_ == '-' || *p_ == '+') ++p_;
    if (p_ == end_ || !IsDigit(*p_)) return false;
    double mantissa = 0.0;
    while (p_ < end_ && IsDigit(*p_)) {
      mantissa *= 10;
      mantissa += static_cast<int>(*p_++ - '0');
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !IsDigit(*p_)) return false;
      for (int read = 1; p_ < end_ && IsDigit(*p_) && read < kWord; ++read)
        mantissa += static_cast<int>(*p_++ - '0') * kTenths[read];
    }
    int exponent = 0;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      const bool down = p_ < end_ && *p_ == '-';
      if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
      const char* digits = p_;
      while (p_ < end_ && IsDigit(*p_) && p_ - digits < 3) exponent = exponent * 10 + (*p_++ - '0');
      if (p_ == digits) return false;
      if (down) exponent = -exponent;
    }
    if (!AtWordEnd() || p_ - start > kWord) return false;
    const double v =
        (negative ? -1 : 1) * (exponent ? std::ldexp(mantissa * std::pow(5.0, exponent), exponent) : mantissa);
    // The library's value is within a few steps of the number written, so
    // below 3e38 the number is a float and the scan takes it; nan and the
    // rest go to the scan and its messages.
    if (!(std::fabs(v) <= 3e38)) return false;
    out.push_back(static_cast<float>(v));
    return true;
  }

  // A face corner's index, 0-based: "-" and up to nine digits, not 0, a
  // relative one counted back from the `before` entries so far and not
  // before the first.
  bool Index(int32_t before, int32_t& out) {
    const bool negative = At(0) == '-';
    if (negative) ++p_;
    int32_t v = 0;
    const char* digits = p_;
    while (p_ < end_ && IsDigit(*p_) && p_ - digits < 9) v = v * 10 + (*p_++ - '0');
    if (p_ == digits || v == 0 || (p_ < end_ && IsDigit(*p_))) return false;
    out = negative ? before - v : v - 1;
    return out >= 0;
  }

  // Two triangles, along the shorter diagonal, in the library's float
  // arithmetic: 0 1 2 and 0 2 3, or 0 1 3 and 1 2 3 when 1-3 is no longer.
  static void SplitQuad(const std::vector<float>& v, ObjData::Corner* c) {
    const ObjData::Corner q[4] = {c[0], c[1], c[2], c[3]};
    auto at = [&](int k, int axis) { return v[3 * size_t(q[k].vertex) + axis]; };
    const float e02x = at(2, 0) - at(0, 0), e02y = at(2, 1) - at(0, 1), e02z = at(2, 2) - at(0, 2);
    const float e13x = at(3, 0) - at(1, 0), e13y = at(3, 1) - at(1, 1), e13z = at(3, 2) - at(1, 2);
    const float sqr02 = e02x * e02x + e02y * e02y + e02z * e02z;
    const float sqr13 = e13x * e13x + e13y * e13y + e13z * e13z;
    static const int kShort02[6] = {0, 1, 2, 0, 2, 3}, kShort13[6] = {0, 1, 3, 1, 2, 3};
    const int* order = sqr02 < sqr13 ? kShort02 : kShort13;
    for (int i = 0; i < 6; ++i) c[i] = q[order[i]];
  }

  // The longest number read here; past the table's eight written tenths
  // the library reader asks pow, so the rest of the table is pow's.
  static constexpr int kWord = 40;
  struct Tenths {
    double at[kWord];
    Tenths() {
      const double written[] = {1.0, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001, 0.0000001};
      for (int i = 0; i < kWord; ++i) at[i] = i < 8 ? written[i] : std::pow(10.0, -i);
    }
    double operator[](int i) const { return at[i]; }
  };
  static inline const Tenths kTenths;

  const char* p_;
  const char* end_;
};

bool ReadWithLibrary(std::string_view text, ObjData& data, std::string& error) {
  // The reader's triangulation looks vertices up without checking them: the
  // scan has checked every corner's indices the way the reader reads them,
  // so the one parse may triangulate, and its output is checked again.
  if (!ObjScan(text).Check(error)) return false;
  tinyobj::ObjReader reader;
  if (!Parse(std::string(text), true, reader, error) || !CheckIndices(reader, error)) return false;

  const tinyobj::attrib_t& at = reader.GetAttrib();
  for (tinyobj::real_t v : at.vertices)
    if (!std::isfinite(v)) {
      error = "a vertex has a coordinate that is not a finite number";
      return false;
    }
  for (tinyobj::real_t v : at.texcoords)
    if (!std::isfinite(v)) {
      error = "a texture coordinate is not a finite number";
      return false;
    }
  data.vertices.assign(at.vertices.begin(), at.vertices.end());
  data.texcoords.assign(at.texcoords.begin(), at.texcoords.end());
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    size_t corner = 0;
    for (unsigned char n : shape.mesh.num_face_vertices) {
      if (n == 3)  // not faces the reader could not make into triangles
        for (size_t k = corner; k < corner + 3; ++k)
          data.corners.push_back({shape.mesh.indices[k].vertex_index, shape.mesh.indices[k].texcoord_index});
      corner += n;
    }
  }
  return true;
}

// One vertex per distinct (position, texture coordinate) pair, made in the
// order the corners first name it.
bool BuildMesh(const ObjData& data, Mesh& mesh, std::string& error) {
  mesh.Clear();
  if (data.corners.empty()) {
    error = "the OBJ data has no faces";
    return false;
  }
  // Most positions come with one texture coordinate only: that pair is
  // kept beside the position, and only further pairs go to the map.
  struct FirstPair {
    int32_t uv = -2;  // none made yet
    uint32_t made = 0;
  };
  std::vector<FirstPair> first(data.vertices.size() / 3);
  std::unordered_map<uint64_t, uint32_t> more;
  mesh.indices.reserve(data.corners.size());
  for (const ObjData::Corner& ix : data.corners) {
    const size_t v = size_t(ix.vertex);
    const uint32_t next = uint32_t(mesh.positions.size());
    uint32_t made = next;
    if (first[v].uv == -2) {
      first[v] = {ix.uv, next};
    } else if (first[v].uv == ix.uv) {
      made = first[v].made;
    } else {
      const uint64_t key = (uint64_t(uint32_t(ix.vertex)) << 32) | uint32_t(ix.uv + 1);
      made = more.try_emplace(key, next).first->second;
    }
    if (made == next) {
      mesh.positions.emplace_back(data.vertices[3 * v], data.vertices[3 * v + 1], data.vertices[3 * v + 2]);
      if (ix.uv >= 0) {
        const size_t t = size_t(ix.uv);
        mesh.uv.emplace_back(data.texcoords[2 * t], data.texcoords[2 * t + 1]);
      } else {
        mesh.uv.emplace_back(0.0f);
      }
    }
    mesh.indices.push_back(made);
  }
  mesh.RecalculateNormals();
  return true;
}
}  // namespace

bool ReadObjMesh(std::string_view text, Mesh& mesh, std::string& error) {
  ObjData data;
  if (!QuickObjReader(text).Read(data)) {
    data = ObjData();
    if (!ReadWithLibrary(text, data, error)) return false;
  }
  return BuildMesh(data, mesh, error);
}

bool ReadObjMeshWithLibrary(std::string_view text, Mesh& mesh, std::string& error) {
  ObjData data;
  return ReadWithLibrary(text, data, error) && BuildMesh(data, mesh, error);
}

bool ReadObjMeshQuickly(std::string_view text, Mesh& mesh) {
  ObjData data;
  std::string error;
  return QuickObjReader(text).Read(data) && BuildMesh(data, mesh, error);
}

namespace {
// Index (0-based) of each vertex's value among the distinct values, in the
// order they first appear; equal means equal bits, so -0 and 0 stay apart
// and every value reads back as it was.
template <class V>
std::vector<uint32_t> DistinctValues(const std::vector<V>& values, size_t count, V fallback, std::vector<V>& distinct) {
  constexpr size_t kWords = sizeof(V) / 4;
  // Open addressing on the value's bits: slots hold 1 + the distinct index.
  size_t cap = 16;
  while (cap < 2 * count) cap *= 2;
  std::vector<uint32_t> slots(cap, 0);
  std::vector<uint32_t> index(count);
  distinct.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const V v = i < values.size() ? values[i] : fallback;
    uint32_t w[kWords];
    std::memcpy(w, &v, sizeof v);
    uint64_t h = 1469598103934665603ull;
    for (uint32_t x : w) h = (h ^ x) * 1099511628211ull;
    size_t at = size_t(h ^ (h >> 31)) & (cap - 1);
    for (;; at = (at + 1) & (cap - 1)) {
      if (slots[at] == 0) {
        distinct.push_back(v);
        slots[at] = uint32_t(distinct.size());
        break;
      }
      if (std::memcmp(&distinct[slots[at] - 1], &v, sizeof v) == 0) break;
    }
    index[i] = slots[at] - 1;
  }
  return index;
}

// Each line is put together on the stack and appended whole.
template <class V>
void AppendValues(std::string& out, std::string_view tag, const std::vector<V>& values) {
  char line[8 + V::length() * (1 + kShortestMaxChars)];
  std::memcpy(line, tag.data(), tag.size());
  for (const V& v : values) {
    char* o = line + tag.size();
    for (int c = 0; c < V::length(); ++c) {
      *o++ = ' ';
      o = WriteShortestFloat(o, v[c]);
    }
    *o++ = '\n';
    out.append(line, o);
  }
}
}  // namespace

std::string WriteObjMesh(const Mesh& mesh, const std::string& comment) {
  const size_t n = mesh.positions.size();
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  const std::vector<uint32_t> vi = DistinctValues(mesh.positions, n, Vec3(0), positions);
  const std::vector<uint32_t> ti = DistinctValues(mesh.uv, n, Vec2(0), uvs);
  const std::vector<uint32_t> ni = DistinctValues(mesh.normals, n, Vec3(0, 1, 0), normals);

  std::string out;
  out.reserve(positions.size() * 40 + uvs.size() * 28 + normals.size() * 40 + mesh.TriangleCount() * 48 +
              comment.size() + 8);
  out += "# ";
  out += comment;
  out += '\n';
  AppendValues(out, "v", positions);
  AppendValues(out, "vt", uvs);
  AppendValues(out, "vn", normals);
  char line[2 + 3 * 3 * 12];
  line[0] = 'f';
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    char* o = line + 1;
    for (int k = 0; k < 3; ++k) {
      const size_t i = mesh.indices[3 * t + k];
      *o++ = ' ';
      o = std::to_chars(o, o + 11, size_t(vi[i]) + 1).ptr;
      *o++ = '/';
      o = std::to_chars(o, o + 11, size_t(ti[i]) + 1).ptr;
      *o++ = '/';
      o = std::to_chars(o, o + 11, size_t(ni[i]) + 1).ptr;
    }
    *o++ = '\n';
    out.append(line, o);
  }
  return out;
}

int RunSliceCommand(const std::vector<std::string>& args) {
  std::string input, planeText, outDir;
  bool havePlane = false, haveOut = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--plane" || a == "--out") {
      if (i + 1 >= args.size()) return UsageError("option " + a + " needs a value");
      (a == "--plane" ? planeText : outDir) = args[++i];
      (a == "--plane" ? havePlane : haveOut) = true;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return UsageError("unknown option: " + a);
    } else if (input.empty()) {
      input = a;
    } else {
      return UsageError("more than one mesh given: " + a);
    }
  }
  if (input.empty()) return UsageError("no mesh given");
  if (!havePlane) return UsageError("no --plane given");
  if (!haveOut || outDir.empty()) return UsageError("no --out folder given");
  float plane[6];
  if (!ParsePlane(planeText, plane)) return UsageError("--plane needs six numbers: PX,PY,PZ,NX,NY,NZ");
  const Vec3 point(plane[0], plane[1], plane[2]), normal(plane[3], plane[4], plane[5]);
  if (normal == Vec3(0)) return UsageError("the plane's normal must not be zero");

  auto bytes = Files::ReadAll(input);
  if (!bytes) {
    std::fprintf(stderr, "inkfist: slice: cannot read %s\n", input.c_str());
    return 1;
  }
  try {
    auto mesh = std::make_shared<Mesh>();
    std::string error;
    if (!ReadObjMesh(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), *mesh, error)) {
      std::fprintf(stderr, "inkfist: slice: %s: %s\n", input.c_str(), error.c_str());
      return 1;
    }
    bytes.reset();

    // The plane is given in the mesh's own space, so it goes to the cut as
    // it is, with no node: a node's rotation would round the normal.
    MeshSplitter splitter;
    splitter.Digest(mesh, nullptr);
    mesh.reset();
    auto pieces = splitter.Split(point, normal);
    if (!pieces) return 1;  // the slicer has logged "not valid"

    const char* names[2] = {"positive", "negative"};
    std::string texts[2], counts[2], paths[2];
    for (int side = 0; side < 2; ++side) {
      const Mesh& piece = *(*pieces)[side];
      for (const Vec3& v : piece.positions)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
          std::fprintf(stderr, "inkfist: slice: %s: the cut falls outside the range of single precision\n",
                       input.c_str());
          return 1;
        }
      counts[side] = std::to_string(piece.positions.size()) + " vertices, " +
                     std::to_string(piece.TriangleCount()) + " triangles";
      paths[side] = (std::filesystem::path(outDir) / (std::string(names[side]) + ".obj")).string();
    }
    // Each text is some hundred thousand numbers printed: natively the
    // second is made on a thread of its own meanwhile (its failure comes
    // back here). Both texts are held until both are written.
    auto make = [&](int side) {
      texts[side] = WriteObjMesh(*(*pieces)[side], std::string(names[side]) + " piece of " + input + ": " + counts[side]);
      (*pieces)[side].reset();
    };
#if defined(__EMSCRIPTEN__)
    make(0);
    make(1);
#else
    std::future<void> second = std::async(std::launch::async, make, 1);
    make(0);
    second.get();
#endif

    // The folder itself may be made, but nothing above it.
    std::error_code ec;
    bool madeFolder = false;
    if (!std::filesystem::is_directory(outDir, ec)) {
      if (::mkdir(outDir.c_str(), 0777) != 0) {
        int err = errno;
        std::fprintf(stderr, "inkfist: slice: cannot make the folder %s: %s\n", outDir.c_str(),
                     err == ENOENT   ? "the folder above it does not exist"
                     : err == EEXIST ? "something that is not a folder has that name"
                                     : std::strerror(err));
        return 1;
      }
      madeFolder = true;
    }
    const Files::Output outputs[2] = {{paths[0], texts[0]}, {paths[1], texts[1]}};
    std::string why;
    if (!Files::WriteOutputs(outputs, why)) {
      if (madeFolder) ::rmdir(outDir.c_str());
      std::fprintf(stderr, "inkfist: slice: cannot write the pieces to %s: %s\n", outDir.c_str(), why.c_str());
      return 1;
    }
    for (int side = 0; side < 2; ++side)
      std::printf("%s: %s (%s)\n", names[side], counts[side].c_str(), paths[side].c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "inkfist: slice: %s: %s\n", input.c_str(), e.what());
    return 1;
  }
}
