#pragma once
// What the frame loop needs of the systems that live outside the base
// engine module (physics over Bullet, rendering over GL). Each installs
// itself into the Engine; the loop calls them at their places.

class PhysicsSystem {
 public:
  virtual ~PhysicsSystem() = default;
  // One fixed step: push nodes moved by code to their bodies, step the
  // world, write dynamic bodies back to their nodes, collect first contacts.
  virtual void Step(float dt) = 0;
  // Deliver the contacts collected by the last Step to the components.
  virtual void DeliverContacts() = 0;
  virtual int BodyCount() const = 0;
};

class RenderSystem {
 public:
  virtual ~RenderSystem() = default;
  // Draws the scene and the user interface.
  virtual void Render() = 0;
};

// The sound output (audio/). The engine owns it and ends it after the
// scene; the frame loop never calls it: the game's sound cues reach it
// through their engine.
class SoundSystem {
 public:
  virtual ~SoundSystem() = default;
};

// Runs after the input sample and before the frame hooks: the user
// interface's pointer dispatch (button clicks) lives here.
class InputDispatcher {
 public:
  virtual ~InputDispatcher() = default;
  virtual void Dispatch() = 0;
};
