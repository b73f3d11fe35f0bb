#pragma once
// The OpenGL ES 3.0 renderer: the sky, every MeshRenderer and LineRenderer
// seen by the main camera under the scene's light, the soft quads of every
// QuadBatch at their layer's place (see QuadBatch.h), world-space labels,
// and then the screen layer of the user interface in hierarchy order.
//
// It draws into the current GL context's default framebuffer at the size
// the input reports (the window's drawable size). Every GL object it makes
// belongs to that context: destroy the renderer while the context is still
// current. Never made in headless runs.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/engine/Systems.h"
#include "core/render/Mesh.h"
#include "core/ui/UIGeometry.h"

class Engine;
class Font;

class GLRenderer final : public RenderSystem {
 public:
  explicit GLRenderer(Engine& engine);
  ~GLRenderer() override;
  GLRenderer(const GLRenderer&) = delete;

  // Compiles the shaders and makes the buffers. Needs a current GL ES 3.0
  // context; on failure returns false with the reason in `error`.
  bool Init(std::string& error);
  void Render() override;

  // The frame drawn last, read back before the buffers swap: RGBA, rows
  // from the top of the screen down.
  std::vector<uint8_t> ReadPixels(int& width, int& height) const;

  // Draw calls of the last frame (for benchmarks and sanity checks).
  int DrawCalls() const { return drawCalls_; }

 private:
  struct GpuMesh {
    std::weak_ptr<Mesh> source;
    uint64_t version = 0;
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    uint64_t lastFrame = 0;
  };
  struct Program {
    unsigned id = 0;
    std::unordered_map<std::string, int> uniforms;
    int U(const char* name);
  };
  GpuMesh* Upload(const MeshPtr& mesh);
  void DrawUI(const std::vector<UIVertex>& verts, const Mat4& viewProj, bool depthTest);
  void DrawLines(const Vec3& cameraPos, bool transparent);
  // The QuadBatches of one layer (surface or effects); leaves the mesh
  // program bound.
  void DrawQuads(const Mat4& viewProj, bool surface);
  void ReleaseUnused();

  Engine& engine_;
  Program mesh_, ui_, quad_;
  unsigned uiVao_ = 0, uiVbo_ = 0, lineVao_ = 0, lineVbo_ = 0, quadVao_ = 0, quadVbo_ = 0, atlas_ = 0;
  std::shared_ptr<Font> font_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  UIGeometry ui_geometry_;
  std::vector<UIVertex> fullScreen_;
  std::vector<float> lineVerts_;
  std::vector<float> quadVerts_;
  uint64_t frame_ = 0;
  int drawCalls_ = 0;
  int width_ = 0, height_ = 0;
  bool ready_ = false;
  bool warnedInvalid_ = false;
};
