// The drawing panel driven by scripted pointer and touch input, and its
// sketch library.

#include "sketching/UIDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/ui/UIImage.h"
#include "core/ui/UIRect.h"
#include "sketching/DataManager.h"
#include "sketching/SketchLibrary.h"
#include "support/TestEngine.h"

namespace glm {
// GoogleTest finds PrintTo through the argument's namespace, so it has to live in glm, not beside
// the tests.
inline void PrintTo(const vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
}  // namespace glm

namespace {

using Sketch = std::vector<Vec2>;

// Panel at (400, 300), 400 x 300 around its centre: the pointer is inside
// for x in [200, 600) and y in [150, 450). Sketch point of P: 0.5 * P - C.
constexpr float kStep = 10;
// For example (450, 350) gives (225 - 400, 175 - 300) = (-175, -125). The 0.5 and the centre
// repeat the scaleFactor and position set in Build.
Vec2 SketchOf(Vec2 screen) { return 0.5f * screen - Vec2(400, 300); }

// Keeps every sketch published by the three events, in order. The handlers hold a pointer to the
// recorder, so it must not be moved or copied once attached.
struct Recorder {
  std::vector<Sketch> starts, updates, finishes;
  Subscription startSub, updateSub, finishSub;
  void Attach(Scene& scene) {
    startSub = UIDrawer::onDrawStart.In(scene).Subscribe([this](Sketch s) { starts.push_back(std::move(s)); });
    updateSub = UIDrawer::onDrawUpdate.In(scene).Subscribe([this](Sketch s) { updates.push_back(std::move(s)); });
    finishSub = UIDrawer::onDrawFinish.In(scene).Subscribe([this](Sketch s) { finishes.push_back(std::move(s)); });
  }
};

// Subscribes to the finish event in its start hook, as the game's own
// listeners do, and counts the sketches it hears in `*heard`.
class FinishListener final : public Component {
  INKFIST_COMPONENT(FinishListener)
 public:
  int* heard = nullptr;
  void OnStart() override {
    // The handler keeps a Ref and tests it before use, rather than trusting a raw this that may be
    // gone when the event fires.
    Ref<FinishListener> self(this);
    sub = UIDrawer::onDrawFinish.In(GetScene()).Subscribe([self](Sketch) {
      if (self && self->heard) ++*self->heard;
    });
  }

 private:
  Subscription sub;
};

// Tests name just the fields they change. Designated initialisers must follow the order of
// declaration, so keep that order when adding fields.
struct PanelSetup {
  int particleLimit = 1000;
  bool clearAtStart = true;
  bool clearAtEnd = false;
  bool library = true;
};

class UIDrawerTest : public EngineTest {
 protected:
  // Builds the engine itself instead of calling EngineTest::SetUp, because the folders and the
  // seed must be in the configuration before the engine is made from it.
  void SetUp() override {
    // Resources are read from the folder the library is saved to, so a save
    // and a later load meet; tests that need the packaged library say so.
    dataDir = MakeTempDir("sketch");
    config.platform.dataDir = dataDir;
    config.platform.assetsDir = packaged ? std::string() : dataDir + "/Resources";
    config.platform.volatilePreferences = true;
    config.platform.seed = 7;
    engine = std::make_unique<Engine>(config);
    engine->InstallSystems();
  }

  // Loads a scene holding the panel, then runs its first frame (start hooks).
  UIDrawer& MakePanel(PanelSetup s = {}) {
    // LoadNow replaces the scene, so a test may call MakePanel once per case and start each with a
    // new panel.
    scene().LoadNow([&](Scene& sc) { Build(sc, s); });
    Frames(1);
    EXPECT_EQ(UIDrawer::uiDrawer.In(scene()).Get(), panel.Get());
    return *panel;
  }
  // Runs as the scene is built, before its first frame, so the panel's start hook sees all these
  // values. Also points `panel` at the new component.
  void Build(Scene& sc, const PanelSetup& s) {
    SceneNode& line = sc.CreateTemplate("Line");
    line.AddComponent<UIRect>();
    line.AddComponent<UIImage>();
    SceneNode& node = sc.CreateNode("Panel");
    node.SetPosition(Vec3(400, 300, 0));
    UIRect& r = node.AddComponent<UIRect>();
    r.size = Vec2(400, 300);
    r.pivot = Vec2(0.5f, 0.5f);
    UIDrawer& d = node.AddComponent<UIDrawer>();
    d.drawDistanceTreshold = kStep;
    d.width = 4;
    d.scaleFactor = 0.5f;
    d.linePrefab = &line;
    d.lineColor = Rgba(1, 0, 0, 1);
    d.particleLimit = s.particleLimit;
    d.ClearAtStart = s.clearAtStart;
    d.ClearAtEnd = s.clearAtEnd;
    // The library sits on a node of its own, so a copy of the panel refers to the same library
    // instead of getting another.
    if (s.library) d.library = &sc.CreateNode("Library").AddComponent<SketchLibrary>();
    panel = &d;
  }

  // The pointer is moved before the button goes down, so the stroke begins at p and not at the
  // previous position.
  void Press(Vec2 p) {
    input().FeedPointerMove(p);
    input().FeedButton(0, true);
    Frames(1);
  }
  // The panel commits at most one point per frame, so for a distant target `frames` is the number
  // of points laid.
  void MoveTo(Vec2 p, int frames = 1) {
    input().FeedPointerMove(p);
    Frames(frames);
  }
  // The pointer stays where it was. If it is still more than a step away from the last point, this
  // frame commits one more before the stroke finishes.
  void Release() {
    input().FeedButton(0, false);
    Frames(1);
  }
  // Line images that survive the end of the frame.
  std::vector<SceneNode*> Lines() const { return panel->Node().LiveChildren(); }
  // Steps are 10 pixels on screen but 5 in sketch units, because of the scale of 0.5.
  static void ExpectEvenSteps(const Sketch& s) {
    for (size_t i = 1; i < s.size(); ++i)
      EXPECT_NEAR(glm::length(s[i] - s[i - 1]), kStep * 0.5f, 1e-3f) << "between points " << i - 1 << " and " << i;
  }
  // Save is given no folder; `dir` is only created here so that the save can succeed, and it
  // should be the platform's Resources folder. Call this before MakePanel, since the library is
  // read in the panel's first frame.
  void WriteLibrary(const std::string& dir, const FloatJagged3& lib) {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(DataManager::Save(engine->platform, lib, "lastDrawn"));
  }

  // SetUp reads this, so a derived fixture must set it before calling the base version.
  bool packaged = false;
  Ref<UIDrawer> panel;
  Recorder rec;
};

TEST_F(UIDrawerTest, TapGivesOnePointSketchAndNoUpdate) {
  UIDrawer& d = MakePanel();
  rec.Attach(scene());
  Press({450, 350});
  EXPECT_TRUE(d.drawing());
  Release();
  EXPECT_FALSE(d.drawing());
  ASSERT_EQ(rec.starts.size(), 1u);
  ASSERT_EQ(rec.finishes.size(), 1u);
  EXPECT_TRUE(rec.updates.empty());
  EXPECT_EQ(rec.starts[0], Sketch{SketchOf({450, 350})});
  // Written out as numbers, so the conversion is also checked without the SketchOf helper.
  EXPECT_EQ(rec.finishes[0], Sketch{Vec2(-175, -125)});
  // Only the fresh, invisible line image is left.
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0]->GetComponent<UIImage>()->Enabled());
}

TEST_F(UIDrawerTest, StepThresholdIsStrictAndShortMovesOnlyStretchThePreview) {
  struct Case {
    Vec2 offset;
    bool commits;
  } cases[] = {
      {{9.99f, 0}, false}, {{10, 0}, false}, {{6, 8}, false},  // exactly one step: no point
      {{0, -10.01f}, true}, {{-30, 40}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y);
    // A new scene for each case, so that points and line images from the previous one do not
    // count.
    UIDrawer& d = MakePanel();
    int updates = 0;
    Subscription sub = UIDrawer::onDrawUpdate.In(scene()).Subscribe([&](Sketch) { updates++; });
    Vec2 start(400, 300);
    Press(start);
    MoveTo(start + c.offset);
    EXPECT_EQ(updates, c.commits ? 1 : 0);
    ASSERT_EQ(d.points().size(), c.commits ? 2u : 1u);
    if (c.commits) {
      // The new point lies one step towards the pointer, not at it: an offset of (-30, 40) is 50
      // long and adds (394, 308).
      Vec2 q = start + glm::normalize(c.offset) * kStep;
      EXPECT_NEAR(d.points()[1].x, SketchOf(q).x, 1e-4f);
      EXPECT_NEAR(d.points()[1].y, SketchOf(q).y, 1e-4f);
    } else {
      // The preview bar runs from the last point to the pointer.
      auto lines = Lines();
      ASSERT_EQ(lines.size(), 1u);
      auto* img = lines[0]->GetComponent<UIImage>();
      EXPECT_TRUE(img->Enabled());
      EXPECT_EQ(img->color, Rgba(1, 0, 0, 1));
      // For the offset (6, 8) the bar is centred at (403, 304) and is 10 + 10 = 20 long.
      Vec3 mid = lines[0]->Position();
      EXPECT_NEAR(mid.x, start.x + c.offset.x / 2, 1e-4f);
      EXPECT_NEAR(mid.y, start.y + c.offset.y / 2, 1e-4f);
      EXPECT_NEAR(lines[0]->GetComponent<UIRect>()->size.x, glm::length(c.offset) + 10, 1e-4f);
      EXPECT_FLOAT_EQ(lines[0]->GetComponent<UIRect>()->size.y, 4);
    }
    Release();
  }
}

TEST_F(UIDrawerTest, FastFlickCommitsOnePointPerFrameEvenlySpaced) {
  UIDrawer& d = MakePanel();
  rec.Attach(scene());
  Press({210, 200});
  // One frame jump most of the way across, along a diagonal.
  Vec2 far(590, 440);
  // The jump is about 449 pixels. Three frames give three points; with the first point and the one
  // from the release that makes five, 40 pixels along the way.
  MoveTo(far, 3);
  Release();  // the step that notices the release still commits once
  ASSERT_EQ(rec.finishes.size(), 1u);
  const Sketch& s = rec.finishes[0];
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(rec.updates.size(), 4u);
  ExpectEvenSteps(s);
  Vec2 dir = glm::normalize(far - Vec2(210, 200));
  Vec2 expectLast = SketchOf(Vec2(210, 200) + dir * (4 * kStep));
  EXPECT_NEAR(s.back().x, expectLast.x, 1e-3f);
  EXPECT_NEAR(s.back().y, expectLast.y, 1e-3f);
  // The panel keeps its points after the finish, which is what lets SaveDrawn store them later.
  EXPECT_EQ(d.points(), s);

  // Four laid segments, each turned onto the stroke's direction and long
  // enough to overlap its neighbours, then the invisible fresh image.
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(lines[i]->GetComponent<UIImage>()->Enabled());
    EXPECT_NEAR(lines[i]->GetComponent<UIRect>()->size.x, kStep + 10, 1e-3f);
    Vec3 x = lines[i]->LocalRotation() * Vec3(1, 0, 0);
    EXPECT_NEAR(x.x, dir.x, 1e-4f);
    EXPECT_NEAR(x.y, dir.y, 1e-4f);
    // Segment i covers the stretch from i to i + 1 steps, so the first bar is centred 5 pixels
    // along and the fourth 35.
    Vec2 mid = Vec2(210, 200) + dir * (kStep * (float(i) + 0.5f));
    EXPECT_NEAR(lines[i]->Position().x, mid.x, 1e-3f);
    EXPECT_NEAR(lines[i]->Position().y, mid.y, 1e-3f);
  }
  EXPECT_FALSE(lines[4]->GetComponent<UIImage>()->Enabled());
}

TEST_F(UIDrawerTest, LeavingEndsTheStrokeAndReenteringStartsANewOne) {
  MakePanel();
  rec.Attach(scene());
  Press({595, 300});
  MoveTo({700, 300});  // out through the right edge, button still held
  ASSERT_EQ(rec.finishes.size(), 1u);
  // The step that saw the exit committed one more point, outside the panel.
  EXPECT_EQ(rec.finishes[0], (Sketch{SketchOf({595, 300}), SketchOf({605, 300})}));
  MoveTo({800, 300}, 3);
  EXPECT_EQ(rec.starts.size(), 1u);
  // The button was never let go, so coming back inside is enough to begin a stroke. It has one
  // point because the panel clears at start.
  MoveTo({550, 320});
  ASSERT_EQ(rec.starts.size(), 2u);
  EXPECT_EQ(rec.starts[1], Sketch{SketchOf({550, 320})});
  Release();
  EXPECT_EQ(rec.finishes.size(), 2u);
}

TEST_F(UIDrawerTest, PressOutsideWaitsForThePointerToEnter) {
  MakePanel();
  rec.Attach(scene());
  // The right and top edges are outside, the left and bottom ones inside.
  Press({600, 300});
  MoveTo({300, 450}, 2);
  MoveTo({100, 100}, 2);
  EXPECT_TRUE(rec.starts.empty());
  // The lower left corner itself, where both inclusive edges meet.
  MoveTo({200, 150});
  ASSERT_EQ(rec.starts.size(), 1u);
  EXPECT_EQ(rec.starts[0], Sketch{SketchOf({200, 150})});
}

TEST_F(UIDrawerTest, TouchDrivesTheStrokeThroughThePointer) {
  // Switched off first to show that the panel turns it on itself when it starts.
  input().touchDrivesPointer = false;
  MakePanel();
  EXPECT_TRUE(input().touchDrivesPointer);
  rec.Attach(scene());
  // A finger id other than 0, so the pointer must follow whichever touch is down.
  input().FeedTouch(3, TouchPhase::Began, {300, 300});
  Frames(1);
  // 35 pixels hold three full steps, to 310, 320 and 330. The 5 left over are too short, so the
  // frame in which the touch ends adds nothing.
  input().FeedTouch(3, TouchPhase::Moved, {335, 300});
  Frames(3);
  input().FeedTouch(3, TouchPhase::Ended, {335, 300});
  Frames(1);
  ASSERT_EQ(rec.finishes.size(), 1u);
  EXPECT_EQ(rec.finishes[0].size(), 4u);
  EXPECT_EQ(rec.finishes[0].back(), SketchOf({330, 300}));
}

TEST_F(UIDrawerTest, ParticleLimitKeepsTheNewestPoints) {
  struct Case {
    int limit;
    size_t finalPoints, lastUpdateSize;
  } cases[] = {{3, 3, 4}, {1, 1, 2}, {0, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    MakePanel({.particleLimit = c.limit});
    // A recorder for each case, so its counts start from zero.
    Recorder r;
    r.Attach(scene());
    Press({250, 300});
    MoveTo({400, 300}, 8);  // eight commits
    Release();
    // Eight commits while moving and one in the release frame, which puts the last point at 250 +
    // 9 * 10 = 340.
    ASSERT_EQ(r.updates.size(), 9u);
    // Updates go out before the list is trimmed, so they carry one point more than the list keeps.
    // A limit of 0 works like 1: the newest point always stays.
    EXPECT_EQ(r.updates.back().size(), c.lastUpdateSize);
    ASSERT_EQ(r.finishes.size(), 1u);
    const Sketch& s = r.finishes[0];
    ASSERT_EQ(s.size(), c.finalPoints);
    EXPECT_EQ(s.back(), SketchOf({340, 300}));
    ExpectEvenSteps(s);
    // Old bars go together with their points: three points need two bars, plus the fresh image for
    // the next segment.
    EXPECT_EQ(Lines().size(), std::max<size_t>(size_t(c.limit), 1));
  }
}

TEST_F(UIDrawerTest, SubscribersGetTheirOwnCopyInOrder) {
  UIDrawer& d = MakePanel();
  std::vector<int> order;
  Sketch second;
  Subscription first = UIDrawer::onDrawFinish.In(scene()).Subscribe([&](Sketch s) {
    order.push_back(1);
    for (Vec2& p : s) p -= s[0];  // shifted in place, as the arm builder does
  });
  Subscription then = UIDrawer::onDrawFinish.In(scene()).Subscribe([&](Sketch s) {
    order.push_back(2);
    second = s;
  });
  Press({300, 300});
  MoveTo({340, 300}, 3);
  Release();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // With a shared sketch the first handler's change would show here as (0, 0).
  EXPECT_EQ(second.front(), SketchOf({300, 300}));
  EXPECT_EQ(second, d.points());
}

TEST_F(UIDrawerTest, ContinuedStrokesAndTheClearThreeSecondsAfterTheEnd) {
  UIDrawer& d = MakePanel({.clearAtStart = false, .clearAtEnd = true});
  rec.Attach(scene());
  // First stroke: two points.
  Press({300, 300});
  // One step is committed, to 310. The release frame then finds exactly 10 pixels left, which is
  // not more than a step, so the stroke ends with two points.
  MoveTo({320, 300});
  Release();
  ASSERT_EQ(rec.finishes.back().size(), 2u);

  // A second stroke within 3 seconds continues the list.
  SimulateFor(1);
  Press({300, 400});
  // With clearing at the start switched off, the start event carries the whole list, the earlier
  // stroke included.
  EXPECT_EQ(rec.starts.back(), (Sketch{SketchOf({300, 300}), SketchOf({310, 300}), SketchOf({300, 400})}));
  MoveTo({320, 400});
  Release();
  EXPECT_EQ(rec.finishes.back().size(), 4u);
  // Four children: the first stroke's bar and fresh image, the second's.
  EXPECT_EQ(Lines().size(), 4u);

  // The first stroke's clear, 3 s after it ended, also takes the second.
  SimulateFor(2.1);
  // The wait of 1 second, the second stroke's frames and these 2.1 seconds add up to more than 3
  // since the first stroke ended, but not since the second one did.
  EXPECT_TRUE(d.points().empty());
  EXPECT_TRUE(Lines().empty());

  // Later strokes start from an empty list.
  Press({300, 300});
  EXPECT_EQ(rec.starts.back().size(), 1u);
  // A stroke still in progress when a clear is due keeps its points.
  SimulateFor(4);
  // The second stroke's own clear fell due during the wait. The pointer was still, so this move
  // adds the only new point.
  MoveTo({330, 300});
  EXPECT_EQ(d.points().size(), 2u);
  EXPECT_TRUE(d.drawing());
}

TEST_F(UIDrawerTest, AReloadLeavesOnlyTheNewScenesSubscribers) {
  int old = 0, fresh = 0, starts = 0;
  Subscription startSub = UIDrawer::onDrawStart.In(scene()).Subscribe([&](Sketch) { starts++; });
  // Makes a scene builder whose listener counts into the given variable, so that hits from the old
  // and the new scene can be told apart.
  auto build = [this](int* heard) {
    return [this, heard](Scene& sc) {
      Build(sc, {});
      sc.CreateNode("Listener").AddComponent<FinishListener>().heard = heard;
    };
  };
  scene().LoadNow(build(&old));
  Frames(1);
  scene().LoadNow(build(&fresh));  // a reload: the old listener's subscription must go
  Frames(1);
  // Without dropping the old scene's listener this would be 2.
  EXPECT_EQ(UIDrawer::onDrawFinish.In(scene()).Count(), 1u);
  Press({300, 300});
  Release();
  EXPECT_EQ(old, 0);
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(starts, 1);  // a subscription held outside the scene stays
}

TEST_F(UIDrawerTest, APanelMadeDuringALevelKeepsTheLevelsSubscribers) {
  int heard = 0, gone = 0;
  scene().LoadNow([&](Scene& sc) {
    Build(sc, {});
    sc.CreateNode("Listener").AddComponent<FinishListener>().heard = &heard;
    sc.CreateNode("Leaving").AddComponent<FinishListener>().heard = &gone;
  });
  Frames(1);
  Ref<UIDrawer> first = panel;
  // A second panel, made mid-level (its creation hook runs at once), and a
  // subscriber that leaves.
  scene().Instantiate(first->Node()).SetPosition(Vec3(2000, 2000, 0));
  // The count is checked a frame later, when the destroyed listener's subscription has to be gone.
  scene().Destroy(scene().Find("Leaving"));
  Frames(1);
  EXPECT_EQ(UIDrawer::onDrawFinish.In(scene()).Count(), 1u);
  panel = first;
  Press({300, 300});
  Release();
  EXPECT_EQ(heard, 1);
  // The second panel's creation must not clear the event: the listener that stayed still hears the
  // stroke, and the one that left does not.
  EXPECT_EQ(gone, 0);
}

TEST_F(UIDrawerTest, SwitchedOffMidStrokeThePanelDrawsAgainWhenBack) {
  UIDrawer& d = MakePanel();
  rec.Attach(scene());
  Press({300, 300});
  d.Node().SetActive(false);
  Frames(2);
  // The button goes up while the panel is off, so the panel gets no frame in which to see the
  // release and end its stroke.
  Release();
  d.Node().SetActive(true);
  Press({350, 300});
  EXPECT_TRUE(d.drawing());
  // The interrupted stroke was dropped, not resumed: there is a second start, and it holds only
  // the new point.
  EXPECT_EQ(rec.starts.size(), 2u);
  EXPECT_EQ(rec.starts.back().size(), 1u);
}

TEST_F(UIDrawerTest, StrokeOnAMisplacedPanelPublishesOnlyFinitePoints) {
  scene().LoadNow([&](Scene& sc) { Build(sc, {}); });
  // Multiplying a screen position such as 300 by the largest float overflows to infinity. It is
  // set between the load and the first frame, which is why MakePanel is not used.
  panel->scaleFactor = std::numeric_limits<float>::max();
  Frames(1);
  rec.Attach(scene());
  Press({300, 300});
  MoveTo({340, 300}, 3);
  Release();
  // A stroke whose first point is not finite never begins, so there is no finish to publish
  // either.
  EXPECT_TRUE(rec.starts.empty());
  EXPECT_TRUE(rec.finishes.empty());
  EXPECT_FALSE(panel->drawing());
}

// --- Sketch library -----------------------------------------------------------

TEST_F(UIDrawerTest, MissingLibraryLeavesAnEmptyOne) {
  // Capturing starts before the panel is made, because the library is loaded in the panel's first
  // frame.
  Log::Capture log;
  UIDrawer& d = MakePanel();
  EXPECT_EQ(log.Count("can t load"), 1);
  EXPECT_EQ(log.Count("load finished"), 0);
  // A failed load leaves a list with no entries, which differs from having no list at all, as with
  // a panel that was given no library.
  ASSERT_TRUE(d.shapeList().has_value());
  EXPECT_TRUE(d.shapeList()->empty());
  EXPECT_FALSE(d.RandomSketchData().has_value());
}

TEST_F(UIDrawerTest, DamagedLibraryLeavesAnEmptyOne) {
  std::string dir = dataDir + "/Resources";
  std::filesystem::create_directories(dir);
  // The length is given because the literal begins with a zero byte, where a plain C string would
  // end. Four bytes and the seven letters make 11.
  ASSERT_TRUE(Files::WriteAtomic(dir + "/lastDrawn.bytes", std::string("\x00\x01\x00\x00garbage", 11)));
  Log::Capture log;
  UIDrawer& d = MakePanel();
  EXPECT_EQ(log.Count("can t load"), 1);
  ASSERT_TRUE(d.shapeList().has_value());
  EXPECT_TRUE(d.shapeList()->empty());
}

TEST_F(UIDrawerTest, LoadKeepsUsablePointsOnly) {
  FloatJagged3 lib;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  lib.AddOuter();  // three floats: the first two count; one float: dropped
  lib.AddInner(std::vector<float>{1, 2, 3});
  lib.AddInner(std::vector<float>{4});
  lib.AddInner(std::vector<float>{5, 6});
  lib.AddOuter();  // nothing usable: skipped
  // A NaN in either of the first two numbers makes the point unusable, and this sketch has no
  // other.
  lib.AddInner(std::vector<float>{nan, 1});
  lib.AddNullOuter();
  lib.AddOuter();
  lib.AddInner(std::vector<float>{7, 8});
  WriteLibrary(dataDir + "/Resources", lib);

  Log::Capture log;
  UIDrawer& d = MakePanel();
  // The logged number counts the stored entries, the null one and the unusable one included, while
  // only two sketches are kept.
  EXPECT_EQ(log.Count("4 loaded shape"), 1);
  EXPECT_EQ(log.Count("load finished"), 1);
  ASSERT_TRUE(d.shapeList().has_value());
  EXPECT_EQ(*d.shapeList(), (std::vector<Sketch>{{{1, 2}, {5, 6}}, {{7, 8}}}));
}

TEST_F(UIDrawerTest, EmptyStoredLibraryLogsZero) {
  WriteLibrary(dataDir + "/Resources", FloatJagged3{});
  Log::Capture log;
  UIDrawer& d = MakePanel();
  EXPECT_EQ(log.Count("0 loaded shape"), 1);
  // An empty library is a successful load, unlike a missing file, which never logs this line.
  EXPECT_EQ(log.Count("load finished"), 1);
  EXPECT_FALSE(d.RandomSketchData().has_value());
}

TEST_F(UIDrawerTest, SaveAppendsTheLastSketchToTheWholeLibrary) {
  FloatJagged3 lib;
  for (int i = 0; i < 2; ++i) {
    lib.AddOuter();
    lib.AddInner(std::vector<float>{float(i), 0});
  }
  WriteLibrary(dataDir + "/Resources", lib);
  UIDrawer& d = MakePanel();

  Log::Capture log;
  // With no points to store, the call must leave both the file and the list alone.
  d.SaveDrawn();  // nothing drawn yet: nothing written
  EXPECT_EQ(log.Count("Stream end"), 0);
  EXPECT_EQ(d.shapeList()->size(), 2u);

  Press({300, 300});
  MoveTo({330, 300}, 3);
  Release();
  d.SaveDrawn();
  EXPECT_EQ(log.Count("Saved 3 shapes"), 1);
  // Saving does not look for duplicates, so the same points are appended as a further entry.
  d.SaveDrawn();  // the same sketch again
  EXPECT_EQ(log.Count("Saved 4 shapes"), 1);

  // The file holds the whole library, replaced, not appended to.
  std::optional<FloatJagged3> back = DataManager::load(engine->platform, "lastDrawn");
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->Count(), 4u);
  // The second of the original entries, still in its place ahead of the two saved ones.
  EXPECT_EQ(back->At(1, 0)[0], 1.0f);
  ASSERT_EQ(back->Count(3), d.points().size());
  for (size_t j = 0; j < d.points().size(); ++j) {
    EXPECT_EQ(back->At(3, j)[0], d.points()[j].x);
    EXPECT_EQ(back->At(3, j)[1], d.points()[j].y);
  }
}

TEST_F(UIDrawerTest, RandomSketchIsACopyOfAnEntry) {
  FloatJagged3 lib;
  lib.AddOuter();
  lib.AddInner(std::vector<float>{1, 2});
  lib.AddInner(std::vector<float>{3, 4});
  WriteLibrary(dataDir + "/Resources", lib);
  UIDrawer& d = MakePanel();
  for (int i = 0; i < 5; ++i) {
    auto s = d.RandomSketchData();
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(*s, (Sketch{{1, 2}, {3, 4}}));
    (*s)[0] = Vec2(100, 100);
  }
  // The loop overwrote a point in each sketch it was handed; the stored entry must not have
  // changed.
  EXPECT_EQ(d.shapeList()->front(), (Sketch{{1, 2}, {3, 4}}));
}

TEST_F(UIDrawerTest, TheLibraryLoadsOnceForEveryPanelHandedIt) {
  FloatJagged3 lib;
  lib.AddOuter();
  lib.AddInner(std::vector<float>{1, 2});
  WriteLibrary(dataDir + "/Resources", lib);
  UIDrawer& d = MakePanel();
  Press({300, 300});
  Release();
  d.SaveDrawn();
  ASSERT_EQ(d.shapeList()->size(), 2u);

  Log::Capture log;
  Ref<UIDrawer> copy(scene().Instantiate(d.Node()).GetComponent<UIDrawer>());
  // Runs the copy's start hook, the moment at which it would load the library if it had not been
  // loaded already.
  Frames(1);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->library, d.library);
  EXPECT_EQ(log.Count("load finished"), 0);
  // The saved sketch is still there for both.
  EXPECT_EQ(copy->shapeList()->size(), 2u);
}

TEST_F(UIDrawerTest, APanelWithoutALibraryStillDraws) {
  Log::Capture log;
  UIDrawer& d = MakePanel({.library = false});
  EXPECT_EQ(log.Count("UIDrawer: no sketch library to load"), 1);
  // No value here, rather than an empty list, tells a caller that there is no library.
  EXPECT_FALSE(d.shapeList().has_value());
  EXPECT_FALSE(d.RandomSketchData().has_value());
  rec.Attach(scene());
  Press({300, 300});
  Release();
  EXPECT_EQ(rec.finishes.size(), 1u);
  d.SaveDrawn();
  EXPECT_EQ(log.Count("UIDrawer: no sketch library to save to"), 1);
  EXPECT_EQ(log.Count("Stream end"), 0);
}

// The same panel and helpers, but with resources read from the packaged assets instead of the
// temporary folder.
class PackagedLibraryTest : public UIDrawerTest {
 protected:
  void SetUp() override {
    packaged = true;
    UIDrawerTest::SetUp();
  }
};

TEST_F(PackagedLibraryTest, LoadsTheGamesLibrary) {
  Log::Capture log;
  UIDrawer& d = MakePanel();
  // Stays at -1 if no line with a count is logged, so the check on the minimum below fails too.
  int count = -1;
  size_t at = 0, finished = 0;
  for (size_t i = 0; i < log.Lines().size(); ++i) {
    const std::string& t = log.Lines()[i].text;
    const std::string tail = " loaded shape";
    // Tests whether the line ends in the tail; what stands before it is the number, as in "16
    // loaded shape".
    if (t.size() > tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0) {
      count = std::stoi(t.substr(0, t.size() - tail.size()));
      at = i;
    }
    if (t == "load finished") finished = i;
  }
  // A lower bound, so the packaged library may grow without a change here.
  EXPECT_GE(count, 16);
  EXPECT_GT(finished, at);
  ASSERT_TRUE(d.shapeList().has_value());
  // Equal counts mean that no packaged sketch was skipped as null or unusable.
  EXPECT_EQ(d.shapeList()->size(), size_t(count));
  for (const Sketch& s : *d.shapeList()) {
    EXPECT_FALSE(s.empty());
    for (Vec2 p : s) EXPECT_TRUE(math::IsFinite(p));
  }
}

}  // namespace
