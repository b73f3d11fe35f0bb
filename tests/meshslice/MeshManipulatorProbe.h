#pragma once
// Reads the slicer's private working state for the tests.

#include "meshslice/MeshManipulator.h"

struct MeshManipulatorProbe {
  using MeshTriangle = MeshManipulator::MeshTriangle;
  static const std::vector<Vec3>& vertices() { return MeshManipulator::vertices; }
  static const std::vector<Vec3>& normals() { return MeshManipulator::normals; }
  static const std::vector<Vec2>& uvs() { return MeshManipulator::uvs; }
  static const std::vector<int>& triangles() { return MeshManipulator::triangles; }
  static const std::vector<MeshTriangle>& meshTriangles() { return MeshManipulator::meshTriangles; }
  static SceneNode* meshTransform() { return MeshManipulator::meshTransform.Get(); }
  static MeshPtr makeMesh(std::vector<Vec3> v, std::vector<Vec2> uv, std::span<const MeshTriangle> t) {
    return MeshManipulator::makeMesh(std::move(v), std::move(uv), t);
  }
};
