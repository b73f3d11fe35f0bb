#pragma once
// The game's sounds, one per moment it plays.

#include <cstddef>

enum class Sound {
  Push,        // a light shove
  Hit,         // a heavy shove (a strong or grown pusher)
  ArmBreak,    // an arm snapping off
  Fall,        // a fighter dropping into the kill zone
  KillFall,    // a fighter the player knocked off
  PlayerFall,  // the player's own fall
  Coin,        // a coin reaching the counter
  Ready,       // the countdown's first beat
  Go,          // the fight starts
  Won,
  Lost,
  Tap,         // any button
  Music,       // the loop under the game
  Count
};

constexpr size_t kSoundCount = size_t(Sound::Count);

// The sound's name as written above ("KillFall"), for logs and tests.
const char* SoundName(Sound s);
