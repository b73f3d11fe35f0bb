#pragma once
// A flat-coloured, lit material. Shared between renderers until one asks
// for its own instance.

#include <memory>
#include <string>

#include "core/math/Math.h"

struct Material {
  std::string name;
  Rgba color{1, 1, 1, 1};
  // Unlit materials ignore the light (UI-like effects, coins' shine).
  bool unlit = false;
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr MakeMaterial(Rgba color, std::string name = {}) {
  auto m = std::make_shared<Material>();
  m->color = color;
  m->name = std::move(name);
  return m;
}
