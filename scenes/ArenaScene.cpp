#include "core/scene/Scene.h"

namespace {
void BuildArena(Scene& s) { s.CreateNode("Arena"); }
SceneRegistration reg(0, "arena", BuildArena);
}  // namespace
