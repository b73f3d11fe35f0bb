#pragma once
// The OBJ side of `inkfist slice`: reading a Wavefront OBJ file into an
// engine mesh and writing a mesh back out as OBJ text.

#include <string>
#include <string_view>

#include "core/render/Mesh.h"

// Reads OBJ text into `mesh`: one vertex per distinct (position, texture
// coordinate) pair of the faces, faces of more than three corners
// triangulated, normals computed from the triangles, uv (0, 0) where a
// corner names none. Material libraries are not opened. Returns false with a
// one-line reason when the text cannot be read, names a vertex or texture
// coordinate that does not exist (index 0, past the end, or before the
// start when relative), holds a coordinate that is not a finite number
// (nan, inf, a word, or beyond single precision), or has no triangle; the
// reason names the line and the number as written.
// Plain files (v, vt and vn lines, comments, faces of three or four
// corners) are read in one pass; anything else by the general reader.
// Both make the same mesh of the same text.
bool ReadObjMesh(std::string_view text, Mesh& mesh, std::string& error);
// The general reader alone, and the one-pass reader alone (false when the
// text is not one it reads, with no reason): what the two must agree on.
bool ReadObjMeshWithLibrary(std::string_view text, Mesh& mesh, std::string& error);
bool ReadObjMeshQuickly(std::string_view text, Mesh& mesh);

// OBJ text of `mesh`, after one comment line: each distinct position,
// texture coordinate and normal once (v, vt, vn, in the order the vertices
// first use them), then f with 1-based v/vt/vn indices per triangle. Read
// back, it gives the same vertices: one per distinct (position, texture
// coordinate) pair.
std::string WriteObjMesh(const Mesh& mesh, const std::string& comment);
