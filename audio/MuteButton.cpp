/*
 * Builds the speaker icon from scaled image parts and ties it to the engine's mute state. Make
 * lays out the parts and hands the two switchable groups to the component; OnStart then reads the
 * state and binds the click to Toggle. Both end in Show, which makes the icon follow muted_.
 */
#include "audio/MuteButton.h"

#include <algorithm>

#include "audio/AudioSystem.h"
#include "core/engine/Engine.h"
#include "core/scene/Scene.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"

namespace {
const Rgba kInk(1, 1, 1, 0.95f);

// A part of the icon, laid out for a button 100 units across and scaled
// to the real one. Parts never catch the pointer: the button does.
UIImage& Part(Scene& s, const char* name, SceneNode& parent, float k, Vec2 at, Vec2 size, UIImage::Shape shape,
              float degrees = 0) {
  SceneNode& n = s.CreateNode(name, &parent);
  n.SetLocalPosition(Vec3(at * k, 0));
  if (degrees != 0) n.SetLocalEulerAngles({0, 0, degrees});
  n.AddComponent<UIRect>().size = size * k;
  UIImage& img = n.AddComponent<UIImage>();
  img.shape = shape;
  img.color = kInk;
  img.cornerRadius = 2 * k;
  img.raycastTarget = false;
  return img;
}
}  // namespace

MuteButton& MuteButton::Make(Scene& s, SceneNode& node) {
  UIRect* rect = node.GetComponent<UIRect>();
  if (!rect) rect = &node.AddComponent<UIRect>();
  // The shorter side sets the scale, so the icon keeps its proportions: an 80 by 120 rectangle
  // gives k = 0.8, and the 12 by 22 box becomes 9.6 by 17.6.
  const float k = std::min(rect->size.x, rect->size.y) / 100.0f;
  UIImage& back = node.AddComponent<UIImage>();
  back.shape = UIImage::Shape::Circle;
  back.color = Rgba(0.20f, 0.22f, 0.32f, 0.85f);
  back.borderWidth = 5 * k;
  back.borderColor = Rgba(1, 1, 1, 0.9f);
  node.AddComponent<UIButton>();

  // The speaker: a box and a cone widening to the right, in steps.
  Part(s, "Box", node, k, {-24, 0}, {12, 22}, UIImage::Shape::RoundedRect);
  // Each row is a centre x and a height. The bars are 7 wide but 6 apart, so neighbours overlap by
  // 1 unit and leave no gap.
  const float cone[3][2] = {{-15, 28}, {-9, 36}, {-3, 44}};
  for (const auto& c : cone) Part(s, "Cone", node, k, {c[0], 0}, {7, c[1]}, UIImage::Shape::RoundedRect);
  // Waves and cross each get a parent node, so Show can switch a whole group with one call.
  SceneNode& waves = s.CreateNode("Waves", &node);
  Part(s, "Wave", waves, k, {11, 0}, {6, 20}, UIImage::Shape::Circle);
  Part(s, "Wave", waves, k, {23, 0}, {6, 38}, UIImage::Shape::Circle);
  SceneNode& cross = s.CreateNode("Cross", &node);
  Part(s, "Stroke", cross, k, {18, 0}, {7, 34}, UIImage::Shape::RoundedRect, 45);
  Part(s, "Stroke", cross, k, {18, 0}, {7, 34}, UIImage::Shape::RoundedRect, -45);
  cross.SetActive(false);

  MuteButton& mute = node.AddComponent<MuteButton>();
  mute.waves = &waves;
  mute.cross = &cross;
  return mute;
}

void MuteButton::OnCloned(const CloneMap& map) {
  // Without this, a clone's Show could switch the nodes of the button it was copied from.
  map.Remap(waves);
  map.Remap(cross);
}

void MuteButton::OnStart() {
  if (AudioSystem* audio = AudioSystem::Of(*this)) {
    muted_ = audio->Muted();
  } else {
    // With no AudioSystem to ask, the stored choice is read directly; a missing key means not
    // muted.
    muted_ = GetEngine().platform.prefs.GetInt(AudioSystem::kMutedKey, 0) != 0;
  }
  if (UIButton* b = GetComponent<UIButton>()) {
    // The callback holds a Ref and tests it, so a click that comes after this component is gone
    // does nothing.
    Ref<MuteButton> self(this);
    b->onClick = [self] {
      if (self) self->Toggle();
    };
  }
  Show();
}

void MuteButton::Toggle() {
  muted_ = !muted_;
  if (AudioSystem* audio = AudioSystem::Of(*this)) audio->SetMuted(muted_);
  GetEngine().platform.prefs.SetInt(AudioSystem::kMutedKey, muted_ ? 1 : 0);
  Show();
}

void MuteButton::Show() {
  if (waves) waves->SetActive(!muted_);
  if (cross) cross->SetActive(muted_);
}
