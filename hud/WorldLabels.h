#pragma once
// Keeps the labels that float in the arena readable: the fighters' name
// tags are laid out on screen every frame so that none covers another (a
// tag that would overlap a nearer one moves up by one tag height, and
// fades out when that place is taken too; the player's own tag always
// keeps its place, with room above it for the player's marker), and once the level has ended (UiManager's Won or Lost
// beat) every name tag and kill popup is hidden, so nothing of the arena
// shows over the end card.
//
// Runs in the late-frame hook, after the fighters have moved and the tags
// have turned to the camera. Looks only: it moves the tags and changes
// their alpha, nothing else.

#include <unordered_map>
#include <vector>

#include "core/math/Math.h"
#include "core/scene/Component.h"
#include "core/scene/Subscription.h"
#include "core/ui/UIRect.h"

class UIText;

class WorldLabels final : public Component {
  INKFIST_COMPONENT(WorldLabels)
 public:
  // One tag as the layout sees it, in screen pixels.
  struct Tag {
    ScreenRect box;         // where it is now
    Vec2 lift{0};           // how far one step up moves it on screen
    float depth = 0;        // distance from the camera
    bool player = false;
    bool wasLifted = false; // lifted last frame: comes down only with room to spare
  };
  struct Placement {
    bool shown = true;
    bool lifted = false;
  };
  // The player's tags first, then nearer before farther: the player's keeps
  // its place and the place one step above it (where the player's marker
  // is); any other takes its own place, or the place one step up, when that
  // overlaps nothing taken before it; otherwise it is hidden. Shown tags
  // never overlap.
  static std::vector<Placement> Resolve(const std::vector<Tag>& tags);

  // Fades take this long each way.
  float fadeSeconds = 0.2f;

  WorldLabels() = default;
  WorldLabels(const WorldLabels& o) : Component(o), fadeSeconds(o.fadeSeconds) {}

  void OnStart() override;
  void OnLateFrame() override;

 private:
  struct Entry {
    Ref<UIText> text;
    float baseY = 0;      // the tag's own height over its fighter
    float baseAlpha = 1;  // the text's and outline's alpha as built
    float baseOutline = 1;
    float alpha = 1;      // 0..1, eased toward shown or hidden
    float lift = 0;       // 0..1, eased toward lifted or not
    bool lifted = false;
    bool seen = false;    // still on a live fighter this frame
  };
  Entry& EntryFor(UIText& text);
  // Where each label's entry is in entries_, rebuilt when entries go.
  std::unordered_map<const UIText*, size_t> index_;
  void HideAll();

  std::vector<Entry> entries_;
  bool ended_ = false;
  Subscription beats_;
};
