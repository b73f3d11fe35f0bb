#pragma once
// Holds the mesh a node shows.

#include "core/render/Mesh.h"
#include "core/scene/Component.h"

class MeshFilter final : public Component {
  INKFIST_COMPONENT(MeshFilter)
 public:
  MeshPtr mesh;
  // A copy keeps pointing at the same mesh (as templates share theirs); use
  // OwnMesh() before editing.
  Mesh& OwnMesh() {
    if (!mesh || mesh.use_count() > 1) mesh = mesh ? std::make_shared<Mesh>(*mesh) : std::make_shared<Mesh>();
    return *mesh;
  }
};
