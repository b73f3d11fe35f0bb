#include "core/nrbf/FloatJagged3Json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A well-formed JSON number of any length as a float. The float parser
// takes a few hundred characters, so a longer number is first put in a
// short form that rounds to the same float: its significant digits, cut
// after the 200th with one nonzero digit standing for the rest (the
// decimal value halfway between two floats never needs more than about
// 115), and a single exponent. False when the value is out of float range.
bool ParseNumber(std::string_view text, float& f) {
  constexpr size_t kParsable = 400, kDigits = 200;
  constexpr int64_t kExponentCap = 1000000;  // far past where any float ends
  if (text.size() <= kParsable) return ParseFloat(text, f);
  size_t k = 0;
  std::string shortForm;
  if (text[k] == '-') shortForm += text[k++];
  // The value is `digits` x 10^(dropped - fraction + exponent).
  std::string digits;
  int64_t dropped = 0, fraction = 0, exponent = 0;
  bool sticky = false;  // a dropped digit was not 0
  for (bool inFraction = false; k < text.size() && text[k] != 'e' && text[k] != 'E'; ++k) {
    char c = text[k];
    if (c == '.') {
      inFraction = true;
      continue;
    }
    if (inFraction) ++fraction;
    if (digits.empty() && c == '0') continue;
    if (digits.size() < kDigits) {
      digits += c;
    } else {
      ++dropped;
      sticky |= c != '0';
    }
  }
  if (k < text.size()) {
    bool negative = false;
    if (text[++k] == '+' || text[k] == '-') negative = text[k++] == '-';
    for (; k < text.size(); ++k) exponent = std::min(exponent * 10 + (text[k] - '0'), kExponentCap);
    if (negative) exponent = -exponent;
  }
  if (digits.empty()) {
    shortForm += '0';
  } else {
    if (sticky) digits += '1', --dropped;
    shortForm += digits;
    shortForm += 'e';
    shortForm += std::to_string(std::clamp(dropped - fraction + exponent, -kExponentCap, kExponentCap));
  }
  return ParseFloat(shortForm, f);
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
    if (!ParseNumber(t_.substr(i_, k - i_), f)) return Fail("number too large for a 32-bit float"), false;
    i_ = k;
    return true;
  }
};

}  // namespace

std::string FloatJagged3Json::Print(const FloatJagged3& g) {
  std::string s;
  s.reserve(g.Floats().size() * 10 + g.Count() * 4 + 2);
  Print(g, [&](std::string_view piece) {
    s += piece;
    return true;
  });
  return s;
}

bool FloatJagged3Json::Print(const FloatJagged3& g, const std::function<bool(std::string_view)>& sink) {
  // Each step below adds at most a comma and a float (15 characters at
  // most), so a piece is handed on once it comes within 32 of the limit.
  std::string s;
  s.reserve(kPieceBytes);
  auto flush = [&] {
    bool ok = s.empty() || sink(s);
    s.clear();
    return ok;
  };
  auto room = [&] { return s.size() + 32 <= kPieceBytes || flush(); };
  s += '[';
  for (size_t i = 0; i < g.Count(); ++i) {
    if (!room()) return false;
    if (i) s += ',';
    if (g.IsNull(i)) {
      s += "null";
      continue;
    }
    s += '[';
    for (size_t j = 0, n = g.Count(i); j < n; ++j) {
      if (!room()) return false;
      if (j) s += ',';
      if (g.IsNull(i, j)) {
        s += "null";
        continue;
      }
      s += '[';
      auto f = g.At(i, j);
      for (size_t k = 0; k < f.size(); ++k) {
        if (!room()) return false;
        if (k) s += ',';
        AppendFloat(s, f[k]);
      }
      if (!room()) return false;
      s += ']';
    }
    if (!room()) return false;
    s += ']';
  }
  if (!room()) return false;
  s += ']';
  return flush();
}

std::optional<FloatJagged3> FloatJagged3Json::Parse(std::string_view text, Error& error) {
  return JsonParser(text, error).Run();
}
