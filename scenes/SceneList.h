#pragma once
// Every scene of the game, by build index and name.

class Engine;

// Registers the scenes with the engine's scene loader. Safe to call again.
void RegisterScenes();
// Installs the systems a game engine needs beyond the base (physics).
void InstallEngineSystems(Engine& engine);
