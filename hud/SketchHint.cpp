/*
 * Coaches the player at the drawing panel: a padlock and a greyed card while the drawer is
 * disabled, then a looping hand that traces a sample stroke. Make builds the nodes and wires them
 * to the component, and OnStart stores the colours that later frames scale from. OnLateFrame reads
 * the drawer's state, takes a single alpha from the timer and applies it to the hint text and,
 * through PlaceHand, to the hand and its trail of dots.
 */
#include "hud/SketchHint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine/Engine.h"
#include "core/scene/Scene.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "match/UiManager.h"
#include "sketching/UIDrawer.h"

namespace {

constexpr float kReference = 1080;
// One demonstration: the hand comes in, draws, holds, fades, rests.
constexpr float kHandIn = 0.35f, kHandDraw = 1.5f, kHandHold = 0.45f, kHandOut = 0.35f, kHandRest = 0.45f;
// Adds up to 3.1 seconds.
constexpr float kHandCycle = kHandIn + kHandDraw + kHandHold + kHandOut + kHandRest;
constexpr int kTrailDots = 24;
const Rgba kInk{0.10f, 0.13f, 0.30f, 0.85f};
const Rgba kEdge{0.10f, 0.12f, 0.24f, 1};
const Rgba kSkin{1, 1, 1, 1};
const Rgba kLockBody{0.98f, 0.78f, 0.25f, 1};

// Builds one image node under the parent. The radius defaults to half the shorter side, which
// gives a pill; a caller that wants another look changes the returned image, as the lock's body
// does with 30 in place of 70.
UIImage& Shape(Scene& s, const char* name, SceneNode& parent, Vec2 at, Vec2 size, UIImage::Shape shape, Rgba color,
               float border, float degrees = 0) {
  SceneNode& n = s.CreateNode(name, &parent);
  n.SetLocalPosition(Vec3(at, 0));
  if (degrees != 0) n.SetLocalEulerAngles({0, 0, degrees});
  n.AddComponent<UIRect>().size = size;
  UIImage& img = n.AddComponent<UIImage>();
  img.shape = shape;
  img.cornerRadius = std::min(size.x, size.y) * 0.5f;
  img.color = color;
  img.borderWidth = border;
  img.borderColor = kEdge;
  img.raycastTarget = false;
  return img;
}

// The stroke the hand draws across the panel: a gentle wave, 0 to 1 along
// it, in shares of the panel (0,0 bottom-left).
Vec2 StrokeAt(float t) {
  // Keeps the stroke inside the panel: x runs from 0.2 to 0.8 and y stays between 0.32 and 0.64. A
  // quarter of the way along, the point is (0.35, 0.64).
  t = std::clamp(t, 0.0f, 1.0f);
  return {0.2f + 0.6f * t, 0.48f + 0.16f * std::sin(t * 2 * math::kPi)};
}

void Activate(SceneNode* n, bool on) {
  if (n && n->ActiveSelf() != on) n->SetActive(on);
}

}  // namespace

SketchHint& SketchHint::Make(Scene& s, UIDrawer& drawer, UIText& hint) {
  // The padlock over the middle of the panel, with what unlocks it.
  SceneNode& lock = s.CreateNode("PanelLock");
  lock.AddComponent<UIRect>().size = {600, 400};
  // A clear fill with a thick border leaves just a ring.
  UIImage& shackle = Shape(s, "Shackle", lock, {0, 95}, {120, 150}, UIImage::Shape::Circle, Rgba(0, 0, 0, 0), 20);
  shackle.borderColor = Rgba(0.35f, 0.38f, 0.48f, 1);
  UIImage& body = Shape(s, "Body", lock, {0, 30}, {180, 140}, UIImage::Shape::RoundedRect, kLockBody, 7);
  body.cornerRadius = 30;
  Shape(s, "Keyhole", lock, {0, 40}, {34, 34}, UIImage::Shape::Circle, kEdge, 0);
  Shape(s, "KeySlot", lock, {0, 18}, {14, 40}, UIImage::Shape::RoundedRect, kEdge, 0);
  SceneNode& say = s.CreateNode("Say", &lock);
  say.SetLocalPosition({0, -100, 0});
  say.AddComponent<UIRect>().size = {700, 90};
  UIText& sayText = say.AddComponent<UIText>();
  sayText.text = "PRESS PLAY";
  sayText.fontSize = 70;
  sayText.outline = true;

  // The stroke the hand leaves, then the hand: a pointing finger whose tip
  // is the node's origin.
  SceneNode& trail = s.CreateNode("HandTrail");
  for (int i = 0; i < kTrailDots; ++i) {
    SceneNode& dot = s.CreateNode("Dot", &trail);
    dot.AddComponent<UIRect>().size = {10, 10};
    UIImage& img = dot.AddComponent<UIImage>();
    img.shape = UIImage::Shape::Circle;
    img.color = kInk;
    img.raycastTarget = false;
  }
  SceneNode& hand = s.CreateNode("Hand");
  hand.AddComponent<UIRect>().size = {200, 260};
  hand.SetLocalEulerAngles({0, 0, 18});
  UIImage& ripple = Shape(s, "Touch", hand, {0, 0}, {70, 70}, UIImage::Shape::Circle, Rgba(1, 1, 1, 0.35f), 5);
  ripple.borderColor = Rgba(1, 1, 1, 1);
  Shape(s, "Thumb", hand, {-46, -118}, {40, 86}, UIImage::Shape::RoundedRect, kSkin, 6, 38);
  Shape(s, "Palm", hand, {12, -150}, {104, 118}, UIImage::Shape::RoundedRect, kSkin, 6);
  Shape(s, "Finger", hand, {0, -52}, {42, 112}, UIImage::Shape::RoundedRect, kSkin, 6);
  Shape(s, "Nail", hand, {0, -22}, {22, 26}, UIImage::Shape::RoundedRect, Rgba(1.0f, 0.86f, 0.80f, 1), 0);

  // On a node of its own: it switches off every other node it looks after.
  SketchHint& h = s.CreateNode("SketchCoach").AddComponent<SketchHint>();
  h.drawer = &drawer;
  h.hint = &hint;
  h.lock = &lock;
  h.hand = &hand;
  h.trail = &trail;
  return h;
}

void SketchHint::OnCloned(const CloneMap& map) {
  map.Remap(drawer);
  map.Remap(hint);
  map.Remap(lock);
  map.Remap(hand);
  map.Remap(trail);
}

// Stores the card's and the text's colours before the late frames start overwriting them. The
// level is read once here, so whether the hand may show stays fixed from then on.
void SketchHint::OnStart() {
  handWanted_ = UiManager::Level(GetEngine().platform) < handLevels;
  if (UIDrawer* d = drawer.Get()) {
    if (UIImage* c = d->GetComponent<UIImage>()) {
      card_ = c;
      cardColor_ = c->color;
      cardBottom_ = c->bottomColor;
    }
  }
  if (UIText* t = hint.Get()) {
    hintAlpha_ = t->color.a;
    hintOutline_ = t->outlineColor.a;
  }
}

// Remembers each image's colour the first time it meets it and scales from that. Scaling the
// current alpha instead would compound frame after frame: ink of 0.85 at half alpha must stay at
// 0.425, not keep halving.
void SketchHint::Fade(SceneNode& n, float alpha) {
  for (UIImage* img : n.GetComponentsInChildren<UIImage>(true)) {
    auto it = std::find_if(built_.begin(), built_.end(), [&](const auto& b) { return b.first.Get() == img; });
    if (it == built_.end()) {
      built_.emplace_back(Ref<UIImage>(img), img->color);
      it = built_.end() - 1;
    }
    img->color.a = it->second.a * alpha;
    // The hand's borders are built opaque, so they need no stored alpha.
    img->borderColor.a = alpha;
  }
}

void SketchHint::DimCard(bool dim) {
  UIImage* c = card_.Get();
  // Writes colours only when the state flips; undimming restores what OnStart stored.
  if (!c || dimmed_ == dim) return;
  dimmed_ = dim;
  const Vec3 grey(0.42f, 0.45f, 0.55f);
  c->color = dim ? Rgba(grey, cardColor_.a * 0.9f) : cardColor_;
  c->bottomColor = dim ? Rgba(grey * 0.85f, cardBottom_.a > 0 ? cardBottom_.a * 0.9f : 0) : cardBottom_;
}

// Poses the hand and dots for the current moment of the cycle. With handClock_ at 4.2, t is 1.1,
// which is 0.75 into the 1.5-second draw; k and along are both 0.5, so the fingertip sits at (0.5,
// 0.48) of the panel.
void SketchHint::PlaceHand(float alpha, const ScreenRect& panel, float u) {
  SceneNode* h = hand.Get();
  SceneNode* dots = trail.Get();
  if (!h || !dots) return;
  const float t = std::fmod(handClock_, kHandCycle);
  // How far along the stroke the finger is, and how much of the hand shows.
  float along = 0, show = 1;
  if (t < kHandIn) {
    show = t / kHandIn;
  } else if (t < kHandIn + kHandDraw) {
    const float k = (t - kHandIn) / kHandDraw;
    along = k * k * (3 - 2 * k);  // eases in and out like a real stroke
  } else if (t < kHandIn + kHandDraw + kHandHold) {
    along = 1;
  } else if (t < kHandIn + kHandDraw + kHandHold + kHandOut) {
    along = 1;
    show = 1 - (t - kHandIn - kHandDraw - kHandHold) / kHandOut;
  } else {
    along = 1;
    show = 0;
  }
  const Vec2 size = panel.Size();
  const Vec2 tip = panel.min + StrokeAt(along) * size;
  h->SetPosition(Vec3(tip, 0));
  // Up to 8% larger while faint, so the hand seems to come down onto the panel and lift off again.
  h->SetLocalScale(Vec3(u * (1 + 0.08f * (1 - show))));
  Fade(*h, alpha * show);
  const bool drawn = t >= kHandIn;
  const std::vector<SceneNode*> kids = dots->Children();
  for (size_t i = 0; i < kids.size(); ++i) {
    // Spreads the dots evenly from 0 to 1; the max avoids dividing by zero with a single dot. With
    // 24 dots and along at 0.5, dots 0 to 11 are lit, since 11/23 is below one half and 12/23
    // above it.
    const float at = float(i) / float(std::max<size_t>(1, kids.size() - 1));
    const bool on = drawn && at <= along && show > 0;
    Activate(kids[i], on);
    if (!on) continue;
    kids[i]->SetPosition(Vec3(panel.min + StrokeAt(at) * size, 0));
    // The floor on u keeps a 10-unit dot at 3.2 pixels or more on a tiny screen.
    kids[i]->SetLocalScale(Vec3(1.6f * std::max(u, 0.2f)));
  }
  Fade(*dots, alpha * show);
}

void SketchHint::OnLateFrame() {
  UIDrawer* d = drawer.Get();
  UIText* text = hint.Get();
  const bool panelUp = d && d->Node().ActiveInHierarchy();
  if (!panelUp) {
    // The level has ended (or there is no panel): nothing of the hint stays.
    if (text && text->Node().ActiveSelf()) text->Node().SetActive(false);
    Activate(lock.Get(), false);
    Activate(hand.Get(), false);
    Activate(trail.Get(), false);
    handShown_ = false;
    return;
  }
  const UIRect* rect = d->GetComponent<UIRect>();
  if (!rect) return;
  const ScreenRect panel = rect->Screen();
  const Vec2 screen = GetEngine().input.ScreenSize();
  const float u = std::min(screen.x, screen.y) / kReference;

  locked_ = !d->Enabled();
  DimCard(locked_);
  if (SceneNode* l = lock.Get()) {
    Activate(l, locked_);
    if (locked_) {
      l->SetPosition(Vec3(panel.Center(), 0));
      // Fits a short panel (a turned phone) as well as a tall one.
      l->SetLocalScale(Vec3(std::min(u, panel.Size().y / 420.0f)));
    }
  }

  // The timer stands still while the panel is locked, so locked time does not count as idle time
  // and the fade resumes where it was on unlocking.
  if (!locked_) timer.Step(GetEngine().clock.frameDeltaTime, d->drawing());
  const float alpha = locked_ ? 0 : timer.Alpha();
  if (text) {
    if (!text->Node().ActiveSelf()) text->Node().SetActive(true);
    text->color.a = hintAlpha_ * alpha;
    text->outlineColor.a = hintOutline_ * alpha;
  }

  handShown_ = handWanted_ && alpha > 0;
  Activate(hand.Get(), handShown_);
  Activate(trail.Get(), handShown_);
  if (handShown_) {
    handClock_ += GetEngine().clock.frameDeltaTime;
    PlaceHand(alpha, panel, u);
  } else {
    handClock_ = 0;  // each return starts a fresh demonstration
  }
}
