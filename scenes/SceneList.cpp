/*
 * Registers scene 0, "arena", whose builder creates a single "Arena" node.
 */
#include "scenes/SceneList.h"

#include "core/engine/Engine.h"

void RegisterScenes() {
  Scene::Register(0, "arena", [](Scene& s) { s.CreateNode("Arena"); });
}

void InstallEngineSystems(Engine& engine) { (void)engine; }
