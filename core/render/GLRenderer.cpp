/*
 * Draws the scene with OpenGL ES 3, one frame per Render call: sky gradient, opaque geometry,
 * surface quads, transparent geometry, effect quads, world UI, vignette and then screen UI. Init
 * has to succeed first, since Render, ReadPixels and the destructor do nothing until ready_ is
 * set. The passes hand GL state such as the current program, blending and depth writes on to one
 * another, so moving one means checking what it expects and leaves behind. Upload caches mesh
 * buffers, which ReleaseUnused drops again, while UI, lines and quads are refilled for each draw
 * pass.
 */
#include "core/render/GLRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>

#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/render/Camera.h"
#include "core/render/Font.h"
#include "core/render/Light.h"
#include "core/render/LineRenderer.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/QuadBatch.h"

namespace {

// The attribute locations must match MeshLayout, which serves mesh and line buffers alike. Normals
// have their own matrix because an uneven model scale would tilt them off the surface if they went
// through uModel.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
void main() {
  vec4 w = uModel * vec4(aPosition, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMatrix * aNormal;
  gl_Position = uViewProj * w;
}
)";

// Half-Lambert diffuse over a sky/ground ambient, a faint rim toward the
// sky, and distance fog. Faces seen from behind are lit as if mirrored
// toward the viewer (no culling: meshes come in either winding).
const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColor;
uniform float uUnlit;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFogColor;
uniform vec3 uFog;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uCameraPos - vWorld);
  float dv = dot(n, v);
  if (dv < 0.0) n = normalize(n - 2.0 * dv * v);
  float wrap = dot(n, uLightDir) * 0.5 + 0.5;
  float diffuse = wrap * wrap;
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0) * 0.12;
  vec3 lit = uColor.rgb * (ambient + uLightColor * diffuse) + uSky * rim;
  vec3 color = mix(lit, uColor.rgb, uUnlit);
  float d = length(uCameraPos - vWorld);
  float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) * uFog.z;
  fragColor = vec4(mix(color, uFogColor, f), uColor.a);
}
)";

// Locations must match UiLayout. aShape holds the kind in x (below 0.5 a box, below 1.5 text, else
// the vignette), the half size in yz and the corner radius in w. The fragment shader works out all
// three kinds and picks at the end, because fwidth and the texture read are undefined inside a
// branch that varies from pixel to pixel.
const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aEdgeColor;
layout(location = 5) in float aEdgeWidth;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vEdgeColor;
out float vEdgeWidth;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vEdgeColor = aEdgeColor;
  vEdgeWidth = aEdgeWidth;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Output is premultiplied. Shapes: a rounded box by its signed distance,
// anti-aliased over one screen pixel, with an inner border. Text: the
// font's distance field with an outline band. Vignette: darkening toward
// the corners.
const char* kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vEdgeColor;
in float vEdgeWidth;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  vec4 fill = vec4(vColor.rgb * vColor.a, vColor.a);
  vec4 edge = vec4(vEdgeColor.rgb * vEdgeColor.a, vEdgeColor.a);

  vec2 halfSize = vShape.yz;
  float r = vShape.w;
  vec2 q = abs(vUv) - halfSize + r;
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
  float aa = max(fwidth(d), 1e-5);
  float outer = clamp(0.5 - d / aa, 0.0, 1.0);
  float inner = clamp(0.5 - (d + vEdgeWidth) / aa, 0.0, 1.0);
  vec4 shape = vEdgeWidth > 0.0 ? fill * inner + edge * (outer - inner) : fill * outer;

  float s = texture(uAtlas, vUv).r;
  float w = max(fwidth(s) * 0.6, 1e-4);
  float body = smoothstep(0.5 - w, 0.5 + w, s);
  float e = 0.5 - vEdgeWidth;
  float band = smoothstep(e - w, e + w, s);
  vec4 text = fill * body + edge * max(band - body, 0.0);

  float k = length(vUv / max(halfSize, vec2(1.0)));
  float vig = smoothstep(0.55, 1.45, k) * vColor.a;
  vec4 vignette = vec4(0.0, 0.0, 0.0, vig);

  fragColor = vShape.x < 0.5 ? shape : (vShape.x < 1.5 ? text : vignette);
}
)";

// Soft quads: `aCorner` runs from -1 to 1 across the quad, and the colour
// fades to nothing at the inscribed ellipse over the outer `uSoftness` of
// its radius. Output is premultiplied, so one shader serves both blends.
const char* kQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vCorner = aCorner;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// With a softness of 0.25 the colour is full up to radius 0.75, half at 0.875 and gone at 1; the
// quad's corners, at radius 1.41, are discarded. A softness of 0 would make both smoothstep edges
// equal, which GLSL leaves undefined, so DrawQuads clamps it.
const char* kQuadFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
uniform float uSoftness;
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float a = vColor.a * (1.0 - smoothstep(1.0 - uSoftness, 1.0, r));
  if (a <= 0.0) discard;
  fragColor = vec4(vColor.rgb * a, a);
}
)";

// Returns 0 on failure, which GL does not use as a shader name, and fills `error` only then.
unsigned Compile(GLenum kind, const char* src, std::string& error) {
  unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader did not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Builds a program or returns 0 with the failing stage's message in `error`, releasing whatever it
// had created by then.
unsigned Link(const char* vs, const char* fs, std::string& error) {
  unsigned v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  unsigned f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  unsigned p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Only marks the shaders: GL keeps them while they are attached, so they go when the program is
  // deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shaders did not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Interleaved mesh vertex: position, normal, uv.
constexpr int kMeshFloats = 8;

// Records the layout into the bound vertex array, reading from the bound array buffer, so both
// must be bound before the call. A vertex takes 32 bytes, with the normal at byte 12 and the uv at
// 24.
void MeshLayout() {
  GLsizei stride = kMeshFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
}

// Takes its offsets from UIVertex itself, so reordering its fields is harmless, but a change of
// type or size needs a change here. The same bindings are needed beforehand as for MeshLayout.
void UiLayout() {
  GLsizei stride = sizeof(UIVertex);
  auto at = [](size_t off) { return reinterpret_cast<void*>(off); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, shape)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, edgeColor)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, edgeWidth)));
}

// Soft quad vertex: position, corner, colour.
constexpr int kQuadFloats = 9;

// A vertex takes 36 bytes, with the corner at byte 12 and the colour at 20. DrawQuads has to
// append its floats in this order.
void QuadLayout() {
  GLsizei stride = kQuadFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
}

// One mesh to draw in the current frame. The material is read through `renderer` when drawing, so
// an item must not be kept beyond its Render call; `distance` serves only to sort the transparent
// ones.
struct MeshItem {
  const MeshRenderer* renderer;
  MeshPtr mesh;
  Mat4 model;
  float distance;
};

}  // namespace

// Looks a location up once per name and then answers from the map. A uniform the program does not
// have is cached as -1, which the glUniform calls silently ignore. `id` must be linked before the
// first call.
int GLRenderer::Program::U(const char* name) {
  auto it = uniforms.find(name);
  if (it != uniforms.end()) return it->second;
  int loc = glGetUniformLocation(id, name);
  uniforms[name] = loc;
  return loc;
}

GLRenderer::GLRenderer(Engine& engine) : engine_(engine) {}

// Makes GL calls, so the context has to be current when the renderer is destroyed.
GLRenderer::~GLRenderer() {
  if (!ready_) return;
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteVertexArrays(1, &lineVao_);
  glDeleteBuffers(1, &lineVbo_);
  glDeleteVertexArrays(1, &quadVao_);
  glDeleteBuffers(1, &quadVbo_);
  glDeleteProgram(quad_.id);
  glDeleteTextures(1, &atlas_);
  glDeleteProgram(mesh_.id);
  glDeleteProgram(ui_.id);
}

// Needs a current context. Returns false with the reason in `error`, and ready_ stays false, when
// the version, a shader or the setup fails.
bool GLRenderer::Init(std::string& error) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || std::string(version).find("OpenGL ES 3") == std::string::npos) {
    // WebGL 2 reports "OpenGL ES 3.0 (WebGL 2.0 ...)" too.
    error = std::string("the GL context is not OpenGL ES 3 (it is ") + (version ? version : "unknown") + ")";
    return false;
  }
  mesh_.id = Link(kMeshVertex, kMeshFragment, error);
  if (!mesh_.id) return false;
  ui_.id = Link(kUiVertex, kUiFragment, error);
  if (!ui_.id) return false;
  quad_.id = Link(kQuadVertex, kQuadFragment, error);
  if (!quad_.id) return false;

  // Each vertex array remembers its buffer and layout from here on, so the draw functions only
  // refill the buffer. Lines use the mesh layout because the mesh program draws them.
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  UiLayout();
  glGenVertexArrays(1, &lineVao_);
  glGenBuffers(1, &lineVbo_);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  MeshLayout();
  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  QuadLayout();
  glBindVertexArray(0);

  font_ = Font::Default(engine_.platform.AssetsDir());
  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Rows are packed bytes. The default alignment of 4 expects padding after a row whose width is
  // not a multiple of four.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (font_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_->AtlasWidth(), font_->AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_->Atlas().data());
  } else {
    // One zero texel keeps the sampler valid and reads as far outside a glyph.
    uint8_t none = 0;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &none);
  }
  // The default minifying filter wants mipmaps. None are uploaded, so without this line the
  // texture would be incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glUseProgram(ui_.id);
  // Unit 0 is the one DrawUI binds the atlas to. glUniform writes to the current program, hence
  // the glUseProgram before it.
  glUniform1i(ui_.U("uAtlas"), 0);
  // GL errors stay recorded until they are read, so this one check covers the calls above, and
  // also an error left over from before Init.
  ready_ = glGetError() == GL_NO_ERROR;
  if (!ready_) error = "setting up the renderer raised a GL error";
  return ready_;
}

// Returns the mesh's buffers, uploading them when they are new or out of date, or null when there
// is nothing to draw. The pointer leads into meshes_, so use it before that entry can be erased.
GLRenderer::GpuMesh* GLRenderer::Upload(const MeshPtr& mesh) {
  GpuMesh& g = meshes_[mesh.get()];
  // A different mesh at a recycled address, or an edited one: upload again.
  bool same = !g.source.owner_before(mesh) && !mesh.owner_before(g.source) && !g.source.expired();
  // Marked as used even when the mesh turns out empty or invalid, so that ReleaseUnused does not
  // drop an entry that is still asked for.
  g.lastFrame = frame_;
  // Without a vertex array the mesh has not passed the check yet, so it is tested again. A count
  // of 0 is remembered and returns null straight away.
  if (same && g.version == mesh->Version() && g.vao) return g.indexCount > 0 ? &g : nullptr;
  g.source = mesh;
  g.version = mesh->Version();
  // Cleared before the check, so a mesh edited into an invalid state stops drawing although its
  // old buffers still exist.
  g.indexCount = 0;
  if (!mesh->IsValid()) {
    // The flag belongs to the renderer, not to the mesh, so the log gets one line in total rather
    // than one per frame.
    if (!warnedInvalid_) Log::Warning("A mesh with bad indices or numbers was not drawn");
    warnedInvalid_ = true;
    return nullptr;
  }
  const Mesh* src = mesh.get();
  Mesh withNormals;
  // Missing normals are computed on a copy, which leaves the shared mesh and its version
  // untouched.
  if (src->normals.size() != src->positions.size()) {
    withNormals = *src;
    withNormals.RecalculateNormals();
    src = &withNormals;
  }
  std::vector<float> data;
  data.reserve(src->positions.size() * kMeshFloats);
  for (size_t i = 0; i < src->positions.size(); ++i) {
    const Vec3& p = src->positions[i];
    const Vec3& n = src->normals[i];
    // A uv list shorter than the positions is filled up with zeros.
    Vec2 t = i < src->uv.size() ? src->uv[i] : Vec2(0);
    data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
  }
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    MeshLayout();
    // The index buffer binding is stored in the vertex array, so this must come while g.vao is
    // bound; drawing then needs to bind only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  }
  // On a repeated upload this brings the index buffer back with it. The array buffer is not part
  // of that state and has to be bound by hand, or the data would land in whichever buffer was
  // bound last.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(src->indices.size() * sizeof(uint32_t)), src->indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.indexCount = int(src->indices.size());
  return g.indexCount > 0 ? &g : nullptr;
}

// Drops buffers whose mesh is gone or has not been drawn for more than 120 frames. Render calls
// this on each 60th frame, so an idle mesh goes 121 to 180 frames after its last use and is
// uploaded afresh if it returns.
void GLRenderer::ReleaseUnused() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    GpuMesh& g = it->second;
    if (g.source.expired() || frame_ - g.lastFrame > 120) {
      // An entry that never passed the validity check still has names of 0, which the delete calls
      // ignore.
      glDeleteVertexArrays(1, &g.vao);
      glDeleteBuffers(1, &g.vbo);
      glDeleteBuffers(1, &g.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Draws a triangle list in whatever space `viewProj` maps from: screen pixels for the overlay
// passes, world space for world UI. It leaves blending on and depth writes off, and the caller
// must set both again where it needs them otherwise.
void GLRenderer::DrawUI(const std::vector<UIVertex>& verts, const Mat4& viewProj, bool depthTest) {
  if (verts.empty()) return;
  glUseProgram(ui_.id);
  glUniformMatrix4fv(ui_.U("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  // New storage on each call lets the driver keep the previous contents for draws still in flight;
  // this buffer can be filled four times in one frame.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(UIVertex)), verts.data(), GL_STREAM_DRAW);
  if (depthTest) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // UI may be hidden by the scene but does not hide anything itself, so overlapping soft edges
  // blend instead of cutting one another out.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // The shader's colours are already multiplied by alpha: half-transparent white arrives as 0.5 in
  // each channel and is added to half of what was there.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
  ++drawCalls_;
  glBindVertexArray(0);
}

// Widens each polyline into a ribbon that faces the camera. One upload holds them all, followed by
// one draw per line for its material. The mesh program must be current with its camera and light
// uniforms set, and blending and depth state come from the caller.
void GLRenderer::DrawLines(const Vec3& cameraPos, bool transparent) {
  struct Range {
    const LineRenderer* line;
    size_t first, count;
  };
  std::vector<Range> ranges;
  lineVerts_.clear();
  for (LineRenderer* lr : engine_.scene.FindAll<LineRenderer>()) {
    // The same alpha limit as for meshes in Render, so each line is drawn in exactly one of the
    // two passes.
    if (!lr->material || (lr->material->color.a < 0.999f) != transparent) continue;
    size_t n = lr->points.size();
    if (n < 2) continue;
    std::vector<Vec3> pts(n);
    Mat4 m = lr->Node().LocalToWorld();
    for (size_t i = 0; i < n; ++i) pts[i] = lr->useWorldSpace ? lr->points[i] : Vec3(m * Vec4(lr->points[i], 1));
    std::vector<float> along(n, 0);
    // Running length up to each point, used for both the width and the u coordinate, so unevenly
    // spaced points do not distort either.
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + glm::length(pts[i] - pts[i - 1]);
    float total = along.back();
    // A single infinite or NaN point spoils the sum, so this one test leaves the whole line out.
    if (!std::isfinite(total)) continue;
    size_t first = lineVerts_.size() / kMeshFloats;
    Vec3 lastSide(0, 1, 0);
    std::vector<Vec3> left(n), right(n), normal(n);
    for (size_t i = 0; i < n; ++i) {
      Vec3 t(0);
      // Adds the directions of both neighbouring segments, so a corner's side vector lies between
      // theirs. The end points have one neighbour only.
      if (i + 1 < n) t += math::SafeNormalize(pts[i + 1] - pts[i]);
      if (i > 0) t += math::SafeNormalize(pts[i] - pts[i - 1]);
      Vec3 toCam = math::SafeNormalize(cameraPos - pts[i]);
      Vec3 side = math::SafeNormalize(glm::cross(t, toCam));
      // The cross product vanishes where the line runs straight at the camera or a point is
      // repeated. Keeping the last side stops the ribbon from collapsing there.
      if (side == Vec3(0)) side = lastSide;
      lastSide = side;
      float f = total > 0 ? along[i] / total : 0;
      // Half the width, as it is applied to both sides. Points at lengths 0, 1 and 4 have f = 0,
      // 0.25 and 1; with widths from 0.4 to 0.2 the middle one is 0.35 wide, so 0.175 a side.
      float w = glm::mix(lr->startWidth, lr->endWidth, f) * 0.5f;
      left[i] = pts[i] - side * w;
      right[i] = pts[i] + side * w;
      // The ribbon is lit as if it faced the camera.
      normal[i] = toCam == Vec3(0) ? Vec3(0, 1, 0) : toCam;
    }
    auto put = [&](const Vec3& p, const Vec3& nn, float u, float v) {
      lineVerts_.insert(lineVerts_.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, u, v});
    };
    // Two triangles per segment, so three points make 12 vertices. Neighbouring segments share the
    // same left and right points, which leaves no gap at the joints.
    for (size_t i = 0; i + 1 < n; ++i) {
      float u0 = total > 0 ? along[i] / total : 0, u1 = total > 0 ? along[i + 1] / total : 0;
      put(left[i], normal[i], u0, 0);
      put(right[i], normal[i], u0, 1);
      put(right[i + 1], normal[i + 1], u1, 1);
      put(left[i], normal[i], u0, 0);
      put(right[i + 1], normal[i + 1], u1, 1);
      put(left[i + 1], normal[i + 1], u1, 0);
    }
    // Counted in vertices, as glDrawArrays wants, not in floats.
    ranges.push_back({lr, first, lineVerts_.size() / kMeshFloats - first});
  }
  if (ranges.empty()) return;
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(lineVerts_.size() * sizeof(float)), lineVerts_.data(), GL_STREAM_DRAW);
  Mat4 id(1);
  glm::mat3 nid(1);
  // The points are in world space by now, so the model matrix left by the last mesh has to be
  // replaced with the identity.
  glUniformMatrix4fv(mesh_.U("uModel"), 1, GL_FALSE, &id[0][0]);
  glUniformMatrix3fv(mesh_.U("uNormalMatrix"), 1, GL_FALSE, &nid[0][0]);
  for (const Range& r : ranges) {
    const Material& mat = *r.line->material;
    glUniform4fv(mesh_.U("uColor"), 1, &mat.color[0]);
    glUniform1f(mesh_.U("uUnlit"), mat.unlit ? 1.0f : 0.0f);
    glDrawArrays(GL_TRIANGLES, GLint(r.first), GLsizei(r.count));
    ++drawCalls_;
  }
  glBindVertexArray(0);
}

// Draws the batches of one layer, each with its own upload and draw call because softness and
// blending differ between them. Quads are not sorted by distance.
void GLRenderer::DrawQuads(const Mat4& viewProj, bool surface) {
  const QuadBatch::Layer layer = surface ? QuadBatch::Layer::Surface : QuadBatch::Layer::Effects;
  bool ready = false;
  for (QuadBatch* batch : engine_.scene.FindAll<QuadBatch>()) {
    if (batch->layer != layer || batch->quads.empty()) continue;
    quadVerts_.clear();
    for (const QuadBatch::Quad& q : batch->quads) {
      // The negated test drops NaN alpha as well as quads with nothing to show.
      if (!math::IsFinite(q.center) || !math::IsFinite(q.u) || !math::IsFinite(q.v) || !(q.color.a > 0)) continue;
      // `u` and `v` are half sides, so a quad is twice their length across. The corners run around
      // it, which lets 0, 1, 2 and 0, 2, 3 cover it.
      const Vec3 c[4] = {q.center - q.u - q.v, q.center + q.u - q.v, q.center + q.u + q.v, q.center - q.u + q.v};
      const Vec2 k[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int i : {0, 1, 2, 0, 2, 3})
        quadVerts_.insert(quadVerts_.end(),
                          {c[i].x, c[i].y, c[i].z, k[i].x, k[i].y, q.color.r, q.color.g, q.color.b, q.color.a});
    }
    if (quadVerts_.empty()) continue;
    // The state is set at the first batch that has something to draw, so an empty layer costs
    // nothing and changes nothing.
    if (!ready) {
      ready = true;
      glUseProgram(quad_.id);
      glUniformMatrix4fv(quad_.U("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
      glBindVertexArray(quadVao_);
      glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      if (surface) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls surface quads slightly towards the viewer in depth, so they win against the
        // surface they lie on instead of flickering with it.
        glPolygonOffset(-1.0f, -4.0f);
      }
    }
    glUniform1f(quad_.U("uSoftness"), std::clamp(batch->softness, 0.001f, 1.0f));
    if (batch->blend == QuadBatch::Blend::Additive) {
      // Adds the light to what is there. The shader has already scaled the colour by alpha, so
      // fading still works.
      glBlendFunc(GL_ONE, GL_ONE);
    } else {
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadVerts_.size() * sizeof(float)), quadVerts_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(quadVerts_.size() / kQuadFloats));
    ++drawCalls_;
  }
  if (!ready) return;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  // The mesh and line draws that follow in Render set their uniforms without choosing a program,
  // so the mesh program has to be current again.
  glUseProgram(mesh_.id);
}

// Draws one frame into the framebuffer that is bound. Without a camera there is still a background
// and the screen UI; the world passes are skipped.
void GLRenderer::Render() {
  if (!ready_) return;
  ++frame_;
  drawCalls_ = 0;
  Vec2 screen = engine_.input.ScreenSize();
  width_ = int(screen.x);
  height_ = int(screen.y);
  if (width_ <= 0 || height_ <= 0) return;
  glViewport(0, 0, width_, height_);
  glDisable(GL_CULL_FACE);
  // glClear obeys the depth mask, so with writes off the old depth values would survive the clear.
  glDepthMask(GL_TRUE);
  // One unit is one pixel, with the origin at the bottom left and y up.
  Mat4 ortho = glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f);

  Camera* cam = Camera::Main(engine_.scene);
  Rgba bg = cam ? cam->background : Rgba(0.55f, 0.78f, 0.95f, 1);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (!cam || cam->skyGradient) {
    // Darkens the background towards the top and lightens it towards the bottom: a red of 0.5
    // becomes 0.39 above and 0.69 below.
    Rgba top = Rgba(Vec3(bg) * Vec3(0.78f, 0.86f, 0.97f), 1);
    Rgba bottom = Rgba(glm::mix(Vec3(bg), Vec3(1), 0.38f), 1);
    fullScreen_.clear();
    UIGeometryBuilder::FullScreen(screen, bottom, top, UIGeometryBuilder::kShape, fullScreen_);
    // Drawn without depth test or writes, so it sits behind all that follows.
    DrawUI(fullScreen_, ortho, false);
  }

  ui_geometry_.Clear();
  // Built outside the camera branch because the screen part is drawn with or without a camera.
  UIGeometryBuilder::Build(engine_.scene, font_.get(), ui_geometry_);

  if (cam) {
    Mat4 viewProj = cam->ProjectionMatrix() * cam->ViewMatrix();
    Vec3 camPos = cam->Node().Position();
    glUseProgram(mesh_.id);
    glUniformMatrix4fv(mesh_.U("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(mesh_.U("uCameraPos"), 1, &camPos[0]);
    Light* light = engine_.scene.FindFirst<Light>();
    // uLightDir points towards the light, while a Light shines along its forward axis, hence the
    // minus sign.
    Vec3 dir = light ? -light->Node().Forward() : math::SafeNormalize(Vec3(-0.45f, 1.0f, -0.6f));
    Vec3 lightColor = light ? Vec3(light->color) * light->intensity : Vec3(1.0f, 0.97f, 0.92f) * 0.55f;
    Vec3 sky = light ? Vec3(light->ambientSky) : Vec3(0.62f, 0.66f, 0.74f);
    Vec3 ground = light ? Vec3(light->ambientGround) : Vec3(0.40f, 0.38f, 0.40f);
    glUniform3fv(mesh_.U("uLightDir"), 1, &dir[0]);
    glUniform3fv(mesh_.U("uLightColor"), 1, &lightColor[0]);
    glUniform3fv(mesh_.U("uSky"), 1, &sky[0]);
    glUniform3fv(mesh_.U("uGround"), 1, &ground[0]);
    Vec3 fogColor(cam->fogColor);
    // Start, end and an on/off factor. With fog from 20 to 60, a point 30 away gets (30 - 20) / 40
    // = 0.25 of the fog colour.
    Vec3 fog(cam->fogStart, cam->fogEnd, cam->fog ? 1.0f : 0.0f);
    glUniform3fv(mesh_.U("uFogColor"), 1, &fogColor[0]);
    glUniform3fv(mesh_.U("uFog"), 1, &fog[0]);

    std::vector<MeshItem> opaque, transparent;
    for (MeshRenderer* r : engine_.scene.FindAll<MeshRenderer>()) {
      auto* filter = r->Node().GetComponent<MeshFilter>();
      if (!filter || !filter->mesh || !r->material) continue;
      Mat4 model = r->Node().LocalToWorld();
      // Column 3 of the matrix is the object's position, so sorting goes by its origin and not by
      // its nearest surface.
      float dist = glm::length(Vec3(model[3]) - camPos);
      (r->material->color.a < 0.999f ? transparent : opaque).push_back({r, filter->mesh, model, dist});
    }
    // Farthest first, because blending needs what lies behind to be there already. Opaque meshes
    // need no order, as the depth test settles it.
    std::sort(transparent.begin(), transparent.end(),
              [](const MeshItem& a, const MeshItem& b) { return a.distance > b.distance; });

    auto draw = [&](const MeshItem& item) {
      GpuMesh* g = Upload(item.mesh);
      if (!g) return;
      // The inverse transpose keeps normals at right angles to the surface under uneven scaling;
      // the shader restores their length.
      glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
      glUniformMatrix4fv(mesh_.U("uModel"), 1, GL_FALSE, &item.model[0][0]);
      glUniformMatrix3fv(mesh_.U("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
      const Material& mat = *item.renderer->material;
      glUniform4fv(mesh_.U("uColor"), 1, &mat.color[0]);
      glUniform1f(mesh_.U("uUnlit"), mat.unlit ? 1.0f : 0.0f);
      glBindVertexArray(g->vao);
      glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The sky pass leaves depth testing and writes off and blending on, so the opaque pass sets
    // them all itself.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    for (auto& item : opaque) draw(item);
    DrawLines(camPos, false);
    // Comes after all opaque geometry, whose depth it tests against, and before anything
    // transparent, which may then blend over it.
    DrawQuads(viewProj, true);

    glEnable(GL_BLEND);
    // The mesh shader's colour is not premultiplied, unlike that of the UI and quad shaders, and
    // DrawQuads may have left another blend function, so it is set here again.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces test depth but do not write it, or a near one would cut out others
    // drawn later behind it.
    glDepthMask(GL_FALSE);
    for (auto& item : transparent) draw(item);
    // Transparent lines follow all transparent meshes and are not sorted among them.
    DrawLines(camPos, true);
    DrawQuads(viewProj, false);
    glBindVertexArray(0);

    DrawUI(ui_geometry_.world, viewProj, true);

    // Laid over the world and its UI but under the screen UI, which therefore stays at full
    // brightness.
    if (cam->vignette > 0) {
      fullScreen_.clear();
      Rgba v(0, 0, 0, std::clamp(cam->vignette, 0.0f, 1.0f));
      UIGeometryBuilder::FullScreen(screen, v, v, UIGeometryBuilder::kVignette, fullScreen_);
      DrawUI(fullScreen_, ortho, false);
    }
  }

  DrawUI(ui_geometry_.screen, ortho, false);
  // DrawUI leaves depth writes off, even when it is the last pass, so they are switched on again
  // for the next frame.
  glDepthMask(GL_TRUE);
  if (frame_ % 60 == 0) ReleaseUnused();
}

// Returns RGBA rows, top row first, at the size of the last Render call. `w` and `h` are set even
// when the result is empty, which happens before a successful Init or with no area.
std::vector<uint8_t> GLRenderer::ReadPixels(int& w, int& h) const {
  w = width_;
  h = height_;
  std::vector<uint8_t> px;
  if (!ready_ || w <= 0 || h <= 0) return px;
  px.resize(size_t(w) * size_t(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's first row is the bottom one.
  std::vector<uint8_t> row(size_t(w) * 4);
  // Swaps rows from the outside in; with an odd height the middle row is already in place.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = px.data() + size_t(y) * row.size();
    uint8_t* b = px.data() + size_t(h - 1 - y) * row.size();
    std::copy_n(a, row.size(), row.data());
    std::copy_n(b, row.size(), a);
    std::copy_n(row.data(), row.size(), b);
  }
  // Blending leaves partial alpha in the framebuffer, so it is overwritten to make the image
  // opaque.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}
