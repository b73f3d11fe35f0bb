/*
 * Tints a pushed fighter's body and later puts its materials back, driven by two scene events and
 * the frame hook. A push reaches Flash, which writes the tint and files the values it replaced in
 * lit_. Expiry, a fall and OnDestroy all pass through Restore before the entry leaves that list.
 * Flash keeps at most one entry per fighter, so a tint is never saved as an original colour.
 */
#include "effects/HitFlash.h"

#include <algorithm>

#include "arena/Destroyer.h"
#include "core/engine/Engine.h"
#include "core/render/MeshRenderer.h"
#include "fighters/Character.h"

namespace {
// The body model: the child of the fighter's root that holds its skinned
// body; none when it has no body model.
SceneNode* BodyModel(Character& fighter) {
  auto* skin = fighter.Node().GetComponentInChildren<SkinnedMeshRenderer>();
  if (!skin) return nullptr;
  // Climbs from the skin to the node directly under the fighter's root, so parts beside the skin
  // in the same model are tinted too.
  SceneNode* n = &skin->Node();
  while (n->Parent() && n->Parent() != &fighter.Node()) n = n->Parent();
  return n;
}
}  // namespace

void HitFlash::OnStart() {
  pushed_ = Character::onPushed.In(GetScene()).Subscribe([this](const Character::PushHit& h) {
    if (Character* c = Alive(h.pushed)) Flash(*c);
  });
  fell_ = Destroyer::onFall.In(GetScene()).Subscribe([this](const Destroyer::Fall& f) {
    if (Character* c = f.fighter.Get()) End(*c);
  });
}

void HitFlash::Flash(Character& fighter) {
  for (Lit& lit : lit_)
    if (lit.fighter.Get() == &fighter) {
      lit.left = duration;
      return;
    }
  SceneNode* body = BodyModel(fighter);
  if (!body) return;
  Lit lit;
  lit.fighter = Ref<Character>(&fighter);
  lit.left = duration;
  for (MeshRenderer* r : body->GetComponentsInChildren<MeshRenderer>()) {
    Material& m = r->MaterialInstance();  // never tint a material other nodes share
    Part p{Ref<MeshRenderer>(r), m.color, m.unlit, {}};
    // With whiteness 0.65, a channel of 0.2 becomes 0.2 * 0.35 + 0.65 = 0.72; alpha is kept.
    p.shown = Rgba(glm::mix(Vec3(m.color), Vec3(1), whiteness), m.color.a);
    m.color = p.shown;
    m.unlit = true;
    lit.parts.push_back(p);
  }
  lit_.push_back(std::move(lit));
}

void HitFlash::Restore(Lit& lit) {
  for (Part& p : lit.parts) {
    MeshRenderer* r = p.renderer.Get();
    if (!r || !r->material) continue;
    Material& m = r->MaterialInstance();
    if (m.color == p.shown) m.color = p.color;  // else the game has recoloured it meanwhile: its colour stands
    // The lighting flag goes back even when the colour was left to the game.
    m.unlit = p.unlit;
  }
  lit.parts.clear();
}

void HitFlash::End(const Character& fighter) {
  for (size_t i = 0; i < lit_.size(); ++i)
    if (lit_[i].fighter.Get() == &fighter) {
      Restore(lit_[i]);
      lit_.erase(lit_.begin() + std::ptrdiff_t(i));
      return;
    }
}

bool HitFlash::Flashing(const Character& fighter) const {
  return std::any_of(lit_.begin(), lit_.end(), [&](const Lit& l) { return l.fighter.Get() == &fighter; });
}

void HitFlash::OnFrame() {
  const float dt = GetEngine().clock.frameDeltaTime;
  for (size_t i = 0; i < lit_.size();) {
    Lit& lit = lit_[i];
    lit.left -= dt;
    // A fighter that no longer exists ends its entry early, whatever time is left.
    if (lit.left > 0 && lit.fighter) {
      ++i;
      continue;
    }
    Restore(lit);
    // The next entry slides into index i, so i must not advance here.
    lit_.erase(lit_.begin() + std::ptrdiff_t(i));
  }
}

void HitFlash::OnDestroy() {
  for (Lit& lit : lit_) Restore(lit);
  lit_.clear();
}
