/*
 * Builds the arena floor from a plan and makes it fall away ring by ring when no fighter has died
 * for a while. Build records each tile's nodes and ring; Begin then lets OnPhysicsStep count quiet
 * time, and StartRing sets the next ring trembling. StepTile carries each tile from Shaking to
 * Falling to destroyed. A death, heard through the subscription made in OnStart, clears the count
 * but leaves nextRing_ alone, so a later crumble goes on from the next ring inward.
 */
#include "arena/CrumblingFloor.h"

#include <cmath>

#include "arena/ArenaPlan.h"
#include "arena/Destroyer.h"
#include "core/engine/Engine.h"
#include "core/physics/BoxCollider.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"
#include "core/scene/Scene.h"
#include "core/ui/UIText.h"

namespace {

constexpr float kKerbHeight = 0.6f;  // below a shove's hop, above a walk
constexpr float kKerbThickness = 0.35f;

SceneNode& Block(Scene& s, const char* name, SceneNode& parent, Rgba color, Vec3 at, Vec3 scale) {
  SceneNode& n = s.CreateNode(name, &parent);
  n.SetLocalPosition(at);
  n.SetLocalScale(scale);
  n.AddComponent<MeshFilter>().mesh = Primitives::Cube();
  n.AddComponent<MeshRenderer>().MaterialInstance().color = color;
  return n;
}

}  // namespace

CrumblingFloor& CrumblingFloor::Build(Scene& s, const ArenaPlan& plan, const Look& look) {
  SceneNode& arena = s.CreateNode("Arena");
  CrumblingFloor& floor = arena.AddComponent<CrumblingFloor>();
  // The values are copied out, so the plan need not outlive this call.
  floor.rings_ = plan.rings;
  floor.tileSize_ = plan.tileSize;
  floor.crumbleColor_ = look.crumbling;
  const float w = plan.tileSize;
  for (const ArenaPlan::Tile& t : plan.tiles) {
    SceneNode& tile = s.CreateNode("Tile", &arena);
    tile.SetLocalPosition({t.at.x, 0, t.at.y});
    BoxCollider& box = tile.AddComponent<BoxCollider>();
    box.SetSize({w, 2, w});
    // The box is 2 high, so a centre at -1 puts its top at y = 0, level with the grass.
    box.SetCenter({0, -1, 0});
    SceneNode& lookNode = s.CreateNode("Look", &tile);
    // Checkerboard by the parity of the grid indices. The test is != 0 because a negative odd sum
    // gives -1: with w = 2, the tile at (-2, 0) has sum -1 and takes the alternate colour.
    const bool alt = (int(std::floor(t.at.x / w)) + int(std::floor(t.at.y / w))) % 2 != 0;
    Block(s, "Grass", lookNode, alt ? look.grassAlt : look.grass, {0, -0.2f, 0}, {w, 0.4f, w});
    // Deeper toward the middle: the floor's underside tapers like a rock.
    const float depth = 1.0f + 0.55f * float(t.ring);
    const Rgba dirt(look.dirt.r * (1 - 0.04f * float(t.ring % 4)), look.dirt.g * (1 - 0.04f * float(t.ring % 4)),
                    look.dirt.b, 1);
    Block(s, "Dirt", lookNode, dirt, {0, -0.4f - depth / 2, 0}, {w * 0.98f, depth, w * 0.98f});
    // Kerbs: solid, on the tile, so they go when it goes.
    const std::pair<unsigned, Vec2> sides[] = {{ArenaPlan::kPlusX, {1, 0}}, {ArenaPlan::kMinusX, {-1, 0}},
                                               {ArenaPlan::kPlusZ, {0, 1}}, {ArenaPlan::kMinusZ, {0, -1}}};
    for (const auto& [side, dir] : sides) {
      if (!(t.kerbs & side)) continue;
      // Pulled in by half the thickness so the outer face is flush with the tile's side: for w = 2
      // the centre sits 0.825 out and the face at 1.
      const Vec3 at(dir.x * (w / 2 - kKerbThickness / 2), kKerbHeight / 2, dir.y * (w / 2 - kKerbThickness / 2));
      const Vec3 size = dir.x != 0 ? Vec3(kKerbThickness, kKerbHeight, w) : Vec3(w, kKerbHeight, kKerbThickness);
      SceneNode& kerb = s.CreateNode("Kerb", &tile);
      kerb.SetLocalPosition(at);
      // The collider hangs on the tile and the mesh on the look node, so trembling moves only what
      // is seen.
      kerb.AddComponent<BoxCollider>().SetSize(size);
      Block(s, "Stone", lookNode, look.kerb, at, size);
    }
    Tile rec;
    rec.node = Ref<SceneNode>(&tile);
    rec.look = Ref<SceneNode>(&lookNode);
    rec.ring = t.ring;
    rec.at = t.at;
    floor.tiles_.push_back(std::move(rec));
  }
  return floor;
}

// The progress, tile list and fall subscription are left at their defaults. With rings_ at 0 a
// copy never starts a crumble, even after Begin().
CrumblingFloor::CrumblingFloor(const CrumblingFloor& o)
    : Component(o),
      quietSeconds(o.quietSeconds),
      ringSeconds(o.ringSeconds),
      shakeSeconds(o.shakeSeconds),
      fallAcceleration(o.fallAcceleration),
      removeBelowY(o.removeBelowY),
      banner(o.banner),
      bannerText(o.bannerText),
      bannerSeconds(o.bannerSeconds),
      crumbleColor_(o.crumbleColor_) {}

void CrumblingFloor::OnCloned(const CloneMap& map) { map.Remap(banner); }

void CrumblingFloor::OnStart() {
  Ref<CrumblingFloor> self(this);
  falls_ = Destroyer::onFall.In(GetScene()).Subscribe([self](const Destroyer::Fall&) {
    // The handler holds a Ref rather than a bare this, so a death reported after the component has
    // gone is ignored.
    CrumblingFloor* f = Alive(self);
    if (!f) return;
    f->quiet_ = 0;
    f->crumbling_ = false;
  });
}

void CrumblingFloor::Begin() { begun_ = true; }

int CrumblingFloor::SolidTiles() const {
  int n = 0;
  for (const Tile& t : tiles_)
    if (t.state == State::Solid && t.node) ++n;
  return n;
}

SceneNode* CrumblingFloor::TileUnder(Vec2 xz) const {
  const float h = tileSize_ / 2;
  // A point on the edge shared by two tiles matches both; the one built first answers.
  for (const Tile& t : tiles_)
    if (std::abs(xz.x - t.at.x) <= h && std::abs(xz.y - t.at.y) <= h) return Alive(t.node);
  return nullptr;
}

void CrumblingFloor::StartRing() {
  for (Tile& t : tiles_)
    if (t.ring == nextRing_ && t.state == State::Solid) {
      t.state = State::Shaking;
      t.t = 0;
      if (SceneNode* look = Alive(t.look)) {
        // The rest position is kept here because the trembling sets offsets from it, not from the
        // last step's position.
        t.lookHome = look->LocalPosition();
        if (SceneNode* grass = look->FindChild("Grass"))
          if (auto* r = grass->GetComponent<MeshRenderer>()) r->MaterialInstance().color = crumbleColor_;
      }
    }
  // Advanced as soon as the ring begins to tremble, so a death during the shake does not start the
  // same ring again.
  ++nextRing_;
  untilRing_ = ringSeconds;
}

void CrumblingFloor::StepTile(Tile& tile, float dt) {
  SceneNode* node = Alive(tile.node);
  if (!node) return;
  tile.t += dt;
  if (tile.state == State::Shaking) {
    // The look trembles and sinks a little; the collider stays put, so
    // nobody on it is jostled before it goes.
    if (SceneNode* look = Alive(tile.look)) {
      // Grows from 0 to 1 over the shake; the floor of 1e-3 avoids dividing by zero when
      // shakeSeconds is 0. With 1.2 s, at 0.6 s k is 0.5: the look sways by up to 0.035 and has
      // sunk 0.075.
      const float k = std::min(tile.t / std::max(shakeSeconds, 1e-3f), 1.0f);
      const float wobble = 0.07f * k;
      look->SetLocalPosition(tile.lookHome + Vec3(wobble * std::sin(tile.t * 47), -0.15f * k,
                                                  wobble * std::cos(tile.t * 39)));
    }
    if (tile.t >= shakeSeconds) {
      tile.state = State::Falling;
      tile.speed = 0;
      // From here the whole tile moves, so the look goes back to its place on it.
      if (SceneNode* look = Alive(tile.look)) look->SetLocalPosition(tile.lookHome);
    }
    return;
  }
  if (tile.state != State::Falling) return;
  tile.speed += fallAcceleration * dt;
  node->Translate({0, -tile.speed * dt, 0});
  // Once the node is gone, Alive(tile.node) gives null and this tile's later steps return early.
  if (node->Position().y < removeBelowY) GetScene().Destroy(*node);
}

void CrumblingFloor::OnPhysicsStep() {
  const float dt = GetEngine().clock.fixedDeltaTime;
  // Runs before the checks below, whatever crumbling_ says, so tiles already trembling or dropping
  // finish their fall after a death.
  for (Tile& t : tiles_) StepTile(t, dt);
  if (bannerLeft_ > 0) {
    bannerLeft_ -= dt;
    if (bannerLeft_ <= 0)
      if (UIText* b = Alive(banner)) b->text.clear();
  }
  if (!begun_) return;
  if (!crumbling_) {
    quiet_ += dt;
    // When no ring is left this returns at each step, and the banner is not shown again.
    if (quiet_ < quietSeconds || nextRing_ >= rings_) return;
    crumbling_ = true;
    if (UIText* b = Alive(banner)) {
      b->text = bannerText;
      bannerLeft_ = bannerSeconds;
    }
    StartRing();
    return;
  }
  quiet_ += dt;
  untilRing_ -= dt;
  // With the default times and no death, ring 0 starts to tremble at about 15 s and drops from
  // 16.2 s, ring 1 follows at 19 s and ring 2 at 23 s.
  if (untilRing_ <= 0 && nextRing_ < rings_) StartRing();
}
