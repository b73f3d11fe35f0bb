#include "sketching/UIDrawer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "sketching/LineBar.h"

const SceneInstance<UIDrawer> UIDrawer::uiDrawer;
const SceneEvent<UIDrawer::DrawStarted, std::vector<Vec2>> UIDrawer::onDrawStart;
const SceneEvent<UIDrawer::DrawFinished, std::vector<Vec2>> UIDrawer::onDrawFinish;
const SceneEvent<UIDrawer::DrawUpdated, std::vector<Vec2>> UIDrawer::onDrawUpdate;

// --- Panel ------------------------------------------------------------------

UIDrawer::UIDrawer(const UIDrawer& o)
    : Component(o),
      drawDistanceTreshold(o.drawDistanceTreshold),
      width(o.width),
      scaleFactor(o.scaleFactor),
      linePrefab(o.linePrefab),
      lineColor(o.lineColor),
      particleLimit(o.particleLimit),
      library(o.library),
      ClearAtStart(o.ClearAtStart),
      ClearAtEnd(o.ClearAtEnd) {}

void UIDrawer::OnCloned(const CloneMap& map) { map.Remap(library); }

void UIDrawer::OnStart() {
  uiDrawer.Publish(*this);
  sqrDDT = drawDistanceTreshold * drawDistanceTreshold;
  rectTransform = GetComponent<UIRect>();
  GetEngine().input.touchDrivesPointer = true;
  points_.clear();
  UIImage* templateImage = linePrefab ? linePrefab->GetComponentInChildren<UIImage>(true) : nullptr;
  if (templateImage) {
    templateImage->color = lineColor;
  } else {
    Log::Warning(linePrefab ? "UIDrawer: the line template has no image; strokes are drawn with plain bars"
                            : "UIDrawer: no line template; strokes are drawn with plain bars");
  }
  LoadData();
}

void UIDrawer::OnFrame() {
  if (StrokeRunning() || !HeldInside()) return;
  // A panel placed or scaled so that the pointer maps to no finite sketch
  // point has nothing it could publish.
  if (!SketchPoint(PointerPos())) return;
  drawCoroutine = StartRoutine(DrawProcess());
  // A stroke that already ended inside its first step (a start subscriber
  // switched things round) is not in progress any more.
  if (!drawing_) drawCoroutine = {};
}

bool UIDrawer::StrokeRunning() {
  if (drawCoroutine && !drawCoroutine.Running()) {
    // The routine was ended from outside (the panel's node was switched
    // off mid-stroke): the stroke is abandoned, a new one may start.
    drawCoroutine = {};
    drawing_ = false;
  }
  return bool(drawCoroutine);
}

Vec2 UIDrawer::PointerPos() const {
  return GetEngine().input.PointerPosition();
}

bool UIDrawer::PointerInside() const {
  const UIRect* r = rectTransform.Get();
  if (!r) return false;
  Vec3 c = Node().Position();
  Vec2 off = PointerPos() - Vec2(c.x, c.y);
  // The local rectangle around the pivot, in the rectangle's own units.
  Vec2 min = -r->pivot * r->size;
  Vec2 max = min + r->size;
  return off.x >= min.x && off.x < max.x && off.y >= min.y && off.y < max.y;
}

bool UIDrawer::HeldInside() const {
  return GetEngine().input.GetMouseButton(0) && PointerInside();
}

std::optional<Vec2> UIDrawer::SketchPoint(Vec2 screen) const {
  Vec3 c = Node().Position();
  Vec2 p(scaleFactor * screen.x - c.x, scaleFactor * screen.y - c.y);
  if (!math::IsFinite(p)) return std::nullopt;
  return p;
}

void UIDrawer::NewActiveLine() {
  SceneNode* line = nullptr;
  if (SceneNode* tpl = linePrefab.Get()) {
    line = &GetScene().Instantiate(*tpl, &Node());
  } else {
    line = &GetScene().CreateNode("line", &Node());
    line->AddComponent<UIRect>();
    line->AddComponent<UIImage>().color = lineColor;
  }
  UIImage* img = line->GetComponentInChildren<UIImage>(true);
  if (!img) img = &line->AddComponent<UIImage>();
  img->SetEnabled(false);
  activeLine = img;
}

void UIDrawer::Connectimage(UIImage& Line, Vec2 PosA, Vec2 PosB, float width) {
  LineBar::Lay(Line, PosA, PosB, width);
}

void UIDrawer::Clear() {
  points_.clear();
  for (SceneNode* child : Node().Children()) GetScene().Destroy(child);
}

Routine UIDrawer::DrawProcess() {
  // First step: runs inside the frame hook that starts the stroke.
  if (ClearAtStart) Clear();
  // The scene may set a new spacing between strokes (the screen changed
  // shape): each stroke is measured with the spacing it started with.
  sqrDDT = drawDistanceTreshold * drawDistanceTreshold;
  const float step = drawDistanceTreshold;
  NewActiveLine();
  lastPos = PointerPos();
  drawing_ = true;
  if (auto p = SketchPoint(lastPos)) points_.push_back(*p);  // checked by the frame hook
  onDrawStart.In(GetScene()).Fire(points_);

  // Later steps: one per frame, at its end. At most one point per step, so
  // the points stay evenly spaced and a fast stroke trails the finger.
  while (HeldInside()) {
    co_await Wait::EndOfFrame();
    Vec2 pointer = PointerPos();
    glm::dvec2 d = glm::dvec2(pointer) - glm::dvec2(lastPos);
    double sq = d.x * d.x + d.y * d.y;
    std::optional<Vec2> q, qPoint;
    if (sq > double(sqrDDT)) {
      q = Vec2(glm::dvec2(lastPos) + d / std::sqrt(sq) * double(step));
      qPoint = math::IsFinite(*q) ? SketchPoint(*q) : std::nullopt;
    }
    if (qPoint) {
      if (UIImage* line = activeLine.Get()) {
        line->SetEnabled(true);
        Connectimage(*line, lastPos, *q, width);
      }
      NewActiveLine();
      lastPos = *q;
      points_.push_back(*qPoint);
      onDrawUpdate.In(GetScene()).Fire(points_);
      // Trimmed after the update event, which may so carry one point more.
      std::vector<SceneNode*> kids = Node().LiveChildren();
      if (int64_t(kids.size()) > int64_t(particleLimit)) {
        if (!points_.empty()) points_.erase(points_.begin());
        GetScene().Destroy(kids.front());
      }
    } else if (!q && pointer != lastPos) {
      if (UIImage* line = activeLine.Get()) {
        Connectimage(*line, lastPos, pointer, width);
        line->color = lineColor;
        line->SetEnabled(true);
      }
    }
  }

  // The stroke ends: the distance from the last point to the release is
  // dropped. A stroke whose points were cleared from outside while it ran
  // has no sketch to announce.
  if (!points_.empty()) {
    lastShape = points_;
    onDrawFinish.In(GetScene()).Fire(points_);
  }
  drawing_ = false;
  drawCoroutine = {};

  // Settling: a new stroke may start meanwhile, and then this clear is
  // skipped.
  co_await Wait::Seconds(3);
  if (ClearAtEnd && !StrokeRunning()) Clear();
}

// --- Sketch library ---------------------------------------------------------

namespace {
const std::optional<std::vector<std::vector<Vec2>>> kNoLibrary;
}

const std::optional<std::vector<std::vector<Vec2>>>& UIDrawer::shapeList() const {
  const SketchLibrary* lib = library.Get();
  return lib ? lib->Sketches() : kNoLibrary;
}

void UIDrawer::LoadData() {
  if (SketchLibrary* lib = library.Get()) {
    lib->Load();
  } else {
    Log::Warning("UIDrawer: no sketch library to load");
  }
}

void UIDrawer::SaveDrawn() {
  SketchLibrary* lib = library.Get();
  if (!lib) {
    Log::Warning("UIDrawer: no sketch library to save to");
    return;
  }
  if (!lastShape) {
    Log::Warning("nothing drawn yet: no sketch to save");
    return;
  }
  lib->Save(*lastShape);
}

std::optional<std::vector<Vec2>> UIDrawer::RandomSketchData() {
  const SketchLibrary* lib = library.Get();
  return lib ? lib->RandomSketch() : std::nullopt;
}
