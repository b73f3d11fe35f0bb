// The cut-down font of the browser build holds every character the game
// shows: each scene's labels as they stand after a while of play and at the
// end of a level, and every computer fighter's name.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/platform/Log.h"
#include "core/render/Font.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "match/UiManager.h"
#include "support/TestEngine.h"

namespace {

#ifndef INKFIST_SUBSET_FONT
#define INKFIST_SUBSET_FONT ""
#endif
// The build makes the cut-down font when Debian's fontTools is installed
// (scripts/deps.sh installs it).
bool HaveSubset() { return *INKFIST_SUBSET_FONT != 0; }

class FontCoverageTest : public EngineTest {
 protected:
  void Collect(const std::string& where) {
    for (const auto& root : scene().Roots())
      for (UIText* t : root->GetComponentsInChildren<UIText>(/*includeInactive=*/true))
        if (!t->text.empty()) shown[t->text] = where;
  }
  std::map<std::string, std::string> shown;  // text, and where it was seen
};

TEST_F(FontCoverageTest, EveryShownCharacterIsInTheCutDownFont) {
  if (!HaveSubset()) GTEST_SKIP() << "no cut-down font: python3-fonttools is not installed";
  input().SetScreenSize({720, 1280});
  for (const char* name : {"arena", "sketch", "duel", "tools", "render-test"}) {
    const int index = Scene::IndexOf(name);
    ASSERT_GE(index, 0) << name;
    scene().LoadNow(index);
    Frames(2);
    Collect(name);
    if (SceneNode* play = scene().Find("PlayButton")) {
      play->GetComponent<UIButton>()->onClick();
      SimulateFor(0.7);  // the countdown
      Collect(name);
      SimulateFor(1.5);
      Collect(name);
      UiManager::singleton.In(scene())->GameOver();
      Frames(2);
      Collect(std::string(name) + " end panel");
    } else {
      SimulateFor(2.5);
      Collect(name);
    }
  }
  for (int i = 0; i < AiCharacter::kNameCount; ++i)
    shown[std::string(AiCharacter::NameOf(AiCharacter::Names(i)))] = "a fighter's name";
  ASSERT_GT(shown.size(), 20u);

  Log::Capture log;
  auto font = Font::FromFile(INKFIST_SUBSET_FONT);
  ASSERT_FALSE(font->IsBuiltin()) << "the cut-down font did not load";
  EXPECT_EQ(log.Warnings(), 0);
  for (const auto& [text, where] : shown)
    for (uint32_t cp : Font::DecodeUtf8(text)) {
      if (cp == '\n' || cp == '\r' || cp == '\t') continue;
      EXPECT_FALSE(font->IsFallback(cp)) << "U+" << std::hex << cp << " of \"" << text << "\" (" << where
                                         << ") is not in the cut-down font";
    }
  // Capitals the names and labels may take, upper-cased.
  for (uint32_t cp : {uint32_t('A'), uint32_t('Z'), uint32_t('0'), uint32_t('9'), uint32_t('!'), 0xDCu, 0xD8u, 0xC9u})
    EXPECT_FALSE(font->IsFallback(cp)) << "U+" << std::hex << cp;
}

// A character the cut-down font lacks, but the built-in lettering has,
// is drawn in that lettering, not as '?'.
TEST(CutDownFont, MissingCharacterTakesTheBuiltInLettering) {
  if (!HaveSubset()) GTEST_SKIP() << "no cut-down font: python3-fonttools is not installed";
  auto font = Font::FromFile(INKFIST_SUBSET_FONT);
  ASSERT_FALSE(font->IsBuiltin());
  const uint32_t aUmlaut = 0xE4;  // in no name or label of the game
  ASSERT_TRUE(font->IsFallback(aUmlaut));
  EXPECT_FALSE(font->IsFallback('B'));
  auto withUmlaut = font->Layout("B\xC3\xA4r", 48, 0, Vec2(0), Vec2(400, 60));
  auto withQuestion = font->Layout("B?r", 48, 0, Vec2(0), Vec2(400, 60));
  ASSERT_EQ(withUmlaut.size(), 3u);
  ASSERT_EQ(withQuestion.size(), 3u);
  EXPECT_NE(withUmlaut[1].uvMin, withQuestion[1].uvMin) << "drawn as a question mark";
  EXPECT_GT(withUmlaut[1].max.x - withUmlaut[1].min.x, 5);
  // It stands on the font's baseline, about as tall as the font's own letters.
  EXPECT_NEAR(withUmlaut[1].min.y, withUmlaut[2].min.y, 12);
}

}  // namespace
