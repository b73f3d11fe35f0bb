#pragma once
// The arena's floor as tiles that fall, so that no level can stall. From
// Begin() (the play button) the floor counts game time without a death in
// the kill zone; after quietSeconds the rim starts to crumble: the banner
// shows bannerText, and ring after ring (0 first, see ArenaPlan), every
// ringSeconds, the tiles tremble for shakeSeconds and then drop, faster
// and faster, into the kill zone. A fighter on a dropping tile loses its
// ground and falls with it. A death stops the crumbling and the count
// starts over; fallen tiles stay fallen. Once the last ring has gone there
// is no ground left.
//
// Build() makes the floor of a plan: the "Arena" root with this component
// and one "Tile" child per tile (a solid box collider, its top at y = 0,
// and a "Look" child with the meshes, which trembles; a "Kerb" child with
// a solid box on each kerbed side). Time runs at the
// physics step (OnPhysicsStep), so a headless run repeats exactly.

#include <string>
#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/scene/Subscription.h"

struct ArenaPlan;
class Scene;
class UIText;

class CrumblingFloor final : public Component {
  INKFIST_COMPONENT(CrumblingFloor)
 public:
  struct Look {
    Rgba grass{0.47f, 0.78f, 0.38f, 1};
    Rgba grassAlt{0.43f, 0.73f, 0.35f, 1};  // every other tile, so the tiles read
    Rgba dirt{0.48f, 0.36f, 0.28f, 1};
    Rgba crumbling{0.70f, 0.52f, 0.30f, 1};  // the grass of a trembling tile
    Rgba kerb{0.86f, 0.82f, 0.72f, 1};
  };

  // --- Scene-set fields -----------------------------------------------------
  float quietSeconds = 15;
  float ringSeconds = 4;
  float shakeSeconds = 1.2f;
  float fallAcceleration = 30;  // faster than gravity: a fighter on it drops free
  float removeBelowY = -45;     // tiles this low are gone
  Ref<UIText> banner;
  std::string bannerText = "THE EDGE CRUMBLES!";
  float bannerSeconds = 2.5f;

  static CrumblingFloor& Build(Scene& s, const ArenaPlan& plan, const Look& look);

  CrumblingFloor() = default;
  // A copy takes the settings only; it has no tiles of its own.
  CrumblingFloor(const CrumblingFloor& o);

  void OnStart() override;
  void OnPhysicsStep() override;
  void OnCloned(const CloneMap& map) override;

  // Starts the count toward the first crumble (again: nothing changes).
  void Begin();
  bool Crumbling() const { return crumbling_; }
  // Rings that have started to go.
  int RingsGone() const { return nextRing_; }
  // Game seconds counted since Begin() or the last death.
  float QuietFor() const { return quiet_; }
  // Tiles still in place (not trembling, not dropping).
  int SolidTiles() const;
  // The tile node over the point (x, z) of the floor, whatever its state;
  // none where there is no tile or it has gone.
  SceneNode* TileUnder(Vec2 xz) const;

 private:
  enum class State { Solid, Shaking, Falling };
  struct Tile {
    Ref<SceneNode> node;
    Ref<SceneNode> look;
    int ring = 0;
    State state = State::Solid;
    float t = 0;
    float speed = 0;
    Vec3 lookHome{0};
    Vec2 at{0};
  };

  void StartRing();
  void StepTile(Tile& tile, float dt);

  std::vector<Tile> tiles_;
  float tileSize_ = 2;
  int rings_ = 0;
  bool begun_ = false;
  bool crumbling_ = false;
  float quiet_ = 0;
  float untilRing_ = 0;
  float bannerLeft_ = 0;
  int nextRing_ = 0;
  Rgba crumbleColor_{0.70f, 0.52f, 0.30f, 1};
  Subscription falls_;
};
