/*
 * Opens a splitter's private state to the tests by handing out references to its own containers,
 * so each accessor shows whatever the latest digestion left there rather than a snapshot.
 */
#pragma once
// Reads a splitter's private working state, and calls the slicer's private
// mesh assembly, for the tests.

#include "meshslice/MeshManipulator.h"
#include "meshslice/MeshSplitter.h"

struct MeshManipulatorProbe {
  using MeshTriangle = MeshManipulator::MeshTriangle;
  // Held by reference, so the splitter must outlive the probe; a test that needs the earlier state
  // has to copy it.
  const MeshSplitter& splitter;

  const std::vector<Vec3>& vertices() const { return splitter.vertices; }
  const std::vector<Vec3>& normals() const { return splitter.normals; }
  const std::vector<Vec2>& uvs() const { return splitter.uvs; }
  const std::vector<int>& triangles() const { return splitter.triangles; }
  const std::vector<MeshTriangle>& meshTriangles() const { return splitter.meshTriangles; }
  SceneNode* meshTransform() const { return splitter.meshTransform.Get(); }
  static MeshPtr makeMesh(std::vector<Vec3> v, std::vector<Vec2> uv, std::span<const MeshTriangle> t) {
    return MeshManipulator::makeMesh(std::move(v), std::move(uv), t);
  }
};
