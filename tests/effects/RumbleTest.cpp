/*
 * Fires push and fall events in different roles and compares the exact list of vibration pulses
 * each one causes. The platform's vibrator is replaced by a recorder, so no device is needed.
 */
#include "effects/Rumble.h"

#include <string>
#include <vector>

#include "effects/EffectsFixture.h"

namespace {

class RumbleTest : public EffectsTest {};

TEST_F(RumbleTest, PulsesOnlyForThePlayersMoments) {
  auto& you = Fighter<PlayerCharacter>("You", Vec3(0));
  auto& a = Fighter<AiCharacter>("A", Vec3(4, 0, 0));
  auto& b = Fighter<AiCharacter>("B", Vec3(-4, 0, 0));
  auto& rumble = Add<Rumble>("Rumble");
  std::vector<int> pulses;
  engine->platform.vibrator = [&](int ms) { pulses.push_back(ms); };
  Frames(1);

  struct Case {
    std::string name;
    std::function<void()> act;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"the player is pushed", [&] { Push(a, you); }, {rumble.hitPulse}},
      {"the player pushes", [&] { Push(you, a); }, {}},
      {"others push each other", [&] { Push(a, b); }, {}},
      {"the player's kill", [&] { Fall(a, &you); }, {rumble.killPulse}},
      {"another's kill", [&] { Fall(a, &b); }, {}},
      {"a fall nobody is credited with", [&] { Fall(a, nullptr); }, {}},
      {"the player falls", [&] { Fall(you, &a); }, {rumble.fallPulse}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is shared by all cases, so it is emptied before each event.
    pulses.clear();
    c.act();
    EXPECT_EQ(pulses, c.expected);
  }
}

}  // namespace
