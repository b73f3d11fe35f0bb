#pragma once
// Where the game's sounds go: the sound device (MixerSink), or a recorder
// in tests. Called on the main thread only, from the frame.

#include "audio/Sound.h"

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Starts `sound` once at `volume` (0..1) and `pitch` (a speed: 2 is an
  // octave up). A sink may drop it when too much is playing.
  virtual void Play(Sound sound, float volume, float pitch) = 0;
  // The music loop's level, 0..1; 0 stops it. It loops until changed.
  virtual void SetMusic(float volume) = 0;
  // Muted: effects stop and the music waits where it is; unmuted, the
  // music goes on.
  virtual void SetMuted(bool muted) = 0;
};
