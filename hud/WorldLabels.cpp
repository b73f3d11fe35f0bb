#include "hud/WorldLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "arena/PlusOne.h"
#include "core/engine/Engine.h"
#include "core/render/Camera.h"
#include "core/scene/Scene.h"
#include "core/ui/UIText.h"
#include "fighters/Character.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"

namespace {

bool Overlaps(const ScreenRect& a, const ScreenRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

ScreenRect Moved(const ScreenRect& r, Vec2 by) { return {r.min + by, r.max + by}; }

// `r` grown by `share` of its size on every side.
ScreenRect Grown(const ScreenRect& r, float share) {
  const Vec2 d = r.Size() * share;
  return {r.min - d, r.max + d};
}

// Characters on the label, counting a multi-byte letter once.
int Letters(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

float Ease(float from, float to, float step) {
  return from < to ? std::min(to, from + step) : std::max(to, from - step);
}

}  // namespace

std::vector<WorldLabels::Placement> WorldLabels::Resolve(const std::vector<Tag>& tags) {
  std::vector<size_t> order(tags.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (tags[a].player != tags[b].player) return tags[a].player;
    return tags[a].depth < tags[b].depth;
  });
  std::vector<Placement> out(tags.size());
  // What is taken, filed in a grid of cells about one tag across, so each
  // look at a place reads only the cells it covers: a crowd's layout costs
  // in proportion to its size. A rectangle sits in every cell it touches;
  // one too big to file is looked at by every query instead.
  float cell = 1;
  for (const Tag& t : tags) cell = std::max({cell, t.box.max.x - t.box.min.x, t.box.max.y - t.box.min.y});
  std::vector<ScreenRect> taken;
  std::unordered_map<uint64_t, std::vector<uint32_t>> grid;
  std::vector<uint32_t> wide;
  auto cellOf = [cell](float v) { return int64_t(std::floor(std::clamp(v / cell, -1e6f, 1e6f))); };
  auto isWide = [&](const ScreenRect& r) {
    return (cellOf(r.max.x) - cellOf(r.min.x) + 1) * (cellOf(r.max.y) - cellOf(r.min.y) + 1) > 64;
  };
  auto forCells = [&](const ScreenRect& r, auto&& fn) {
    for (int64_t x = cellOf(r.min.x); x <= cellOf(r.max.x); ++x)
      for (int64_t y = cellOf(r.min.y); y <= cellOf(r.max.y); ++y)
        if (!fn(uint64_t(uint32_t(int32_t(x))) << 32 | uint32_t(int32_t(y)))) return false;
    return true;
  };
  auto take = [&](const ScreenRect& r) {
    const uint32_t k = uint32_t(taken.size());
    taken.push_back(r);
    if (isWide(r)) {
      wide.push_back(k);
      return;
    }
    forCells(r, [&](uint64_t key) {
      grid[key].push_back(k);
      return true;
    });
  };
  auto free = [&](const ScreenRect& r) {
    auto clear = [&](const std::vector<uint32_t>& ks) {
      return std::none_of(ks.begin(), ks.end(), [&](uint32_t k) { return Overlaps(r, taken[k]); });
    };
    if (!clear(wide)) return false;
    if (isWide(r)) return std::none_of(taken.begin(), taken.end(), [&](const ScreenRect& t) { return Overlaps(r, t); });
    return forCells(r, [&](uint64_t key) {
      auto it = grid.find(key);
      return it == grid.end() || clear(it->second);
    });
  };
  for (size_t i : order) {
    const Tag& t = tags[i];
    Placement& p = out[i];
    if (t.player) {
      // The player's tag is never moved, and the place above it stays free
      // for the player's marker.
      const ScreenRect above = Moved(t.box, t.lift);
      take({glm::min(t.box.min, above.min), glm::max(t.box.max, above.max)});
      continue;
    }
    // A tag that was lifted comes down only once its own place is free by
    // a margin, so two tags at the edge of touching do not flicker.
    const ScreenRect down = t.wasLifted ? Grown(t.box, 0.15f) : t.box;
    const ScreenRect up = Moved(t.box, t.lift);
    if (free(down)) {
      take(t.box);
    } else if (free(up)) {
      p.lifted = true;
      take(up);
    } else {
      p.shown = false;
    }
  }
  return out;
}

void WorldLabels::OnStart() {
  Ref<WorldLabels> self(this);
  beats_ = UiManager::onBeat.In(GetScene()).Subscribe([self](UiManager::Beat beat) {
    if (self && (beat == UiManager::Beat::Won || beat == UiManager::Beat::Lost)) self->ended_ = true;
  });
}

WorldLabels::Entry& WorldLabels::EntryFor(UIText& text) {
  if (auto it = index_.find(&text); it != index_.end()) return entries_[it->second];
  index_.emplace(&text, entries_.size());
  Entry e;
  e.text = &text;
  e.baseY = text.Node().LocalPosition().y;
  e.baseAlpha = text.color.a;
  e.baseOutline = text.outlineColor.a;
  entries_.push_back(e);
  return entries_.back();
}

void WorldLabels::HideAll() {
  for (Character* c : GetScene().FindAll<Character>())
    if (UIText* t = c->nameText.Get()) t->Node().SetActive(false);
  for (PlusOne* popup : GetScene().FindAll<PlusOne>()) popup->Node().SetActive(false);
}

void WorldLabels::OnLateFrame() {
  if (ended_) {
    HideAll();
    return;
  }
  const Camera* cam = Camera::Main(GetScene());
  if (!cam) return;
  const Vec2 screen = cam->ScreenSize();
  const float tanHalf = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
  if (!(screen.y > 0) || !(tanHalf > 0)) return;

  // Erase entries whose label went with its fighter.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.text; }),
                 entries_.end());
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].text.Get(), i);
  for (Entry& e : entries_) e.seen = false;

  std::vector<Tag> tags;
  std::vector<size_t> owners;  // indices: new entries may move the others
  for (Character* c : GetScene().FindAll<Character>()) {
    UIText* text = c->nameText.Get();
    if (!text || !text->Node().ActiveInHierarchy()) continue;
    SceneNode& node = text->Node();
    SceneNode* parent = node.Parent();
    if (!parent) continue;
    Entry& e = EntryFor(*text);
    e.seen = true;
    const size_t index = size_t(&e - entries_.data());
    const Vec3 local = node.LocalPosition();
    const Mat4 toWorld = parent->LocalToWorld();
    const UIRect* rect = node.GetComponent<UIRect>();
    const Vec2 size = rect ? rect->size : Vec2(100);
    const Vec3 base = Vec3(toWorld * Vec4(local.x, e.baseY, local.z, 1));
    const float step = size.y * node.LocalScale().y;
    const Vec3 above = Vec3(toWorld * Vec4(local.x, e.baseY + step, local.z, 1));
    const Vec3 at = cam->WorldToScreenPoint(base);
    const Vec3 up = cam->WorldToScreenPoint(above);
    if (!(at.z > cam->nearClip) || !math::IsFinite(Vec2(at)) || !math::IsFinite(Vec2(up))) continue;
    // Pixels per world unit at the tag's distance; the box is the text's
    // own width (at most the label's rectangle) and one line high.
    const float pixels = screen.y / (2 * at.z * tanHalf);
    const float units = node.LossyScale().x * pixels;
    const float width = std::min(size.x, 0.62f * text->fontSize * float(std::max(1, Letters(text->text))));
    const Vec2 half = 0.5f * Vec2(width, text->fontSize) * units;
    Tag t;
    t.box = {Vec2(at) - half, Vec2(at) + half};
    t.lift = Vec2(up) - Vec2(at);
    t.depth = at.z;
    t.player = dynamic_cast<PlayerCharacter*>(c) != nullptr;
    t.wasLifted = e.lifted;
    tags.push_back(t);
    owners.push_back(index);
  }

  const std::vector<Placement> placed = Resolve(tags);
  const float dt = GetEngine().clock.frameDeltaTime;
  const float rate = fadeSeconds > 0 ? dt / fadeSeconds : 1;
  for (size_t i = 0; i < owners.size(); ++i) {
    Entry& e = entries_[owners[i]];
    e.lifted = placed[i].lifted;
    e.alpha = Ease(e.alpha, placed[i].shown ? 1.0f : 0.0f, rate);
    e.lift = Ease(e.lift, e.lifted ? 1.0f : 0.0f, rate);
  }
  for (Entry& e : entries_) {
    UIText* text = e.text.Get();
    if (!text || !e.seen) continue;
    SceneNode& node = text->Node();
    const UIRect* rect = node.GetComponent<UIRect>();
    const float step = (rect ? rect->size.y : 100) * node.LocalScale().y;
    Vec3 local = node.LocalPosition();
    local.y = e.baseY + e.lift * step;
    if (local != node.LocalPosition()) node.SetLocalPosition(local);
    text->color.a = e.baseAlpha * e.alpha;
    text->outlineColor.a = e.baseOutline * e.alpha;
  }
}
