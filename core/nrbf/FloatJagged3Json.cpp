#include "core/nrbf/FloatJagged3Json.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/FloatText.h"

namespace {

void AppendFloat(std::string& s, float f) {
  if (std::isnan(f)) {
    s += "NaN";
  } else if (std::isinf(f)) {
    s += f < 0 ? "-Infinity" : "Infinity";
  } else {
    s += ShortestFloat(f);
  }
}

class JsonParser {
 public:
  JsonParser(std::string_view t, FloatJagged3Json::Error& e) : t_(t), e_(e) {}

  std::optional<FloatJagged3> Run() {
    FloatJagged3 g;
    if (!Expect('[', "a list of sketches")) return std::nullopt;
    if (!Peek(']')) {
      do {
        if (!Sketch(g)) return std::nullopt;
      } while (Comma());
    }
    if (!Expect(']', "',' or ']' after a sketch")) return std::nullopt;
    Space();
    if (i_ != t_.size()) return Fail("text after the end of the list");
    return g;
  }

 private:
  std::string_view t_;
  FloatJagged3Json::Error& e_;
  size_t i_ = 0;
  std::vector<float> point_;

  std::nullopt_t Fail(std::string what) {
    e_.message = std::move(what);
    e_.offset = i_;
    return std::nullopt;
  }
  void Space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool Peek(char c) {
    Space();
    return i_ < t_.size() && t_[i_] == c;
  }
  bool Expect(char c, const char* what) {
    if (Peek(c)) {
      ++i_;
      return true;
    }
    Fail(std::string("expected ") + what);
    return false;
  }
  bool Comma() {
    if (!Peek(',')) return false;
    ++i_;
    return true;
  }
  bool Null() {
    Space();
    if (t_.substr(i_, 4) == "null") {
      i_ += 4;
      return true;
    }
    return false;
  }

  bool Sketch(FloatJagged3& g) {
    if (Null()) {
      g.AddNullOuter();
      return true;
    }
    if (!Expect('[', "a sketch (a list of points) or null")) return false;
    g.AddOuter();
    if (!Peek(']')) {
      do {
        if (!Point(g)) return false;
      } while (Comma());
    }
    return Expect(']', "',' or ']' after a point");
  }

  bool Point(FloatJagged3& g) {
    if (Null()) {
      g.AddNullInner();
      return true;
    }
    if (!Expect('[', "a point (a list of numbers) or null")) return false;
    point_.clear();
    if (!Peek(']')) {
      do {
        float f;
        if (!Number(f)) return false;
        point_.push_back(f);
      } while (Comma());
    }
    if (!Expect(']', "',' or ']' after a number")) return false;
    g.AddInner(point_);
    return true;
  }

  bool Number(float& f) {
    Space();
    std::string_view rest = t_.substr(i_);
    for (auto [word, value] : {std::pair<std::string_view, float>{"NaN", std::numeric_limits<float>::quiet_NaN()},
                               {"Infinity", std::numeric_limits<float>::infinity()},
                               {"-Infinity", -std::numeric_limits<float>::infinity()}}) {
      if (rest.substr(0, word.size()) == word) {
        i_ += word.size();
        f = value;
        return true;
      }
    }
    // JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    size_t k = i_, n = t_.size();
    auto digits = [&] {
      size_t s = k;
      while (k < n && t_[k] >= '0' && t_[k] <= '9') ++k;
      return k > s;
    };
    if (k < n && t_[k] == '-') ++k;
    size_t intStart = k;
    if (!digits()) return Fail("expected a number"), false;
    if (t_[intStart] == '0' && k - intStart > 1) return Fail("a number may not start with 0"), false;
    if (k < n && t_[k] == '.') {
      ++k;
      if (!digits()) return Fail("expected digits after '.'"), false;
    }
    if (k < n && (t_[k] == 'e' || t_[k] == 'E')) {
      ++k;
      if (k < n && (t_[k] == '+' || t_[k] == '-')) ++k;
      if (!digits()) return Fail("expected digits in the exponent"), false;
    }
    // The text is a well-formed number by now: tiny values round towards
    // zero like any float parse; the only refusal left is a huge value.
    if (!ParseFloat(t_.substr(i_, k - i_), f)) return Fail("number too large for a 32-bit float"), false;
    i_ = k;
    return true;
  }
};

}  // namespace

std::string FloatJagged3Json::Print(const FloatJagged3& g) {
  std::string s;
  s.reserve(g.Floats().size() * 10 + g.Count() * 4 + 2);
  s += '[';
  for (size_t i = 0; i < g.Count(); ++i) {
    if (i) s += ',';
    if (g.IsNull(i)) {
      s += "null";
      continue;
    }
    s += '[';
    for (size_t j = 0, n = g.Count(i); j < n; ++j) {
      if (j) s += ',';
      if (g.IsNull(i, j)) {
        s += "null";
        continue;
      }
      s += '[';
      auto f = g.At(i, j);
      for (size_t k = 0; k < f.size(); ++k) {
        if (k) s += ',';
        AppendFloat(s, f[k]);
      }
      s += ']';
    }
    s += ']';
  }
  s += ']';
  return s;
}

std::optional<FloatJagged3> FloatJagged3Json::Parse(std::string_view text, Error& error) {
  return JsonParser(text, error).Run();
}
