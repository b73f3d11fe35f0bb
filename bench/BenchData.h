#pragma once
// Inputs shared by the benchmarks and by the comparison scripts, made the
// same way every time (fixed seeds), so that every run measures the same
// work.

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "core/nrbf/FloatJagged3.h"
#include "core/render/Mesh.h"
#include "core/scene/Scene.h"
#include "meshslice/MeshManipulator.h"

namespace benchdata {

// A sketch library of `count` strokes of 10 to 90 points, drawn as random
// gentle turns (2,000 strokes: about 2.3 MB as a stream).
inline FloatJagged3 BigLibrary(int count = 2000) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> points(10, 90);
  std::uniform_real_distribution<float> turn(-0.4f, 0.4f);
  FloatJagged3 g;
  for (int i = 0; i < count; ++i) {
    g.AddOuter();
    float x = -520, y = -450, a = 0;
    for (int j = 0, n = points(rng); j < n; ++j) {
      float p[2] = {x, y};
      g.AddInner(p);
      a += turn(rng);
      x += std::cos(a);
      y += std::sin(a);
    }
  }
  return g;
}

// A closed uv sphere of radius 1 with 2 * slices * (stacks - 1) triangles.
inline MeshPtr Sphere(int stacks, int slices) {
  auto m = std::make_shared<Mesh>();
  const float pi = 3.14159265f;
  m->positions.push_back({0, 1, 0});
  m->uv.push_back({0.5f, 1});
  for (int s = 1; s < stacks; ++s) {
    float phi = pi * float(s) / float(stacks);
    for (int l = 0; l < slices; ++l) {
      float theta = 2 * pi * float(l) / float(slices);
      m->positions.push_back({std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)});
      m->uv.push_back({float(l) / float(slices), 1 - float(s) / float(stacks)});
    }
  }
  m->positions.push_back({0, -1, 0});
  m->uv.push_back({0.5f, 0});
  auto ring = [&](int s, int l) { return uint32_t(1 + (s - 1) * slices + (l % slices)); };
  const uint32_t bottom = uint32_t(m->positions.size() - 1);
  for (int l = 0; l < slices; ++l) m->indices.insert(m->indices.end(), {0u, ring(1, l + 1), ring(1, l)});
  for (int s = 1; s + 1 < stacks; ++s)
    for (int l = 0; l < slices; ++l) {
      uint32_t a = ring(s, l), b = ring(s, l + 1), c = ring(s + 1, l + 1), d = ring(s + 1, l);
      m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
    }
  for (int l = 0; l < slices; ++l) m->indices.insert(m->indices.end(), {bottom, ring(stacks - 1, l), ring(stacks - 1, l + 1)});
  m->RecalculateNormals();
  return m;
}

// The sphere of the split benchmarks: 160,000 triangles at 400 slices.
inline MeshPtr SplitSphere(int slices = 400) { return Sphere(slices / 2 + 1, slices); }

// Where the split benchmarks put the cutting plane: a little off the middle
// and tilted, so that the cut runs through every kind of triangle.
inline constexpr float kPlaneY = 0.013f;
inline Vec3 PlaneEuler() { return {7, 0, 3}; }

// A scene holding the sphere's node and the cutting plane, with the sphere
// digested: ready for MeshManipulator::SplitWithPlane(plane).
struct SplitRig {
  Scene scene;
  SceneNode* plane = nullptr;
  explicit SplitRig(const MeshPtr& sphere) {
    SceneNode& meshNode = scene.CreateNode("sphere");
    plane = &scene.CreateNode("plane");
    plane->SetPosition({0, kPlaneY, 0});
    plane->SetEulerAngles(PlaneEuler());
    MeshManipulator::DigestMesh(sphere, &meshNode);
  }
};

}  // namespace benchdata
