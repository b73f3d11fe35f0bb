/*
 * Clicks one button with a table of addresses and records what reaches the platform's opener. An
 * accepted address arrives there unchanged without a warning, while a refused one never arrives
 * and logs exactly one.
 */
#include <gtest/gtest.h>

#include "core/platform/Log.h"
#include "presentation/URLButton.h"
#include "support/TestEngine.h"

namespace {

class URLButtonTest : public EngineTest {};

TEST_F(URLButtonTest, OnlyWebLinksReachThePlatform) {
  std::vector<std::string> opened;
  engine->platform.urlOpener = [&](const std::string& u) {
    opened.push_back(u);
    return false;  // the result is never looked at
  };
  URLButton* button = nullptr;
  scene().LoadNow([&](Scene& s) { button = &s.CreateNode("link").AddComponent<URLButton>(); });

  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://example.org/game?x=1", true},
      {"HTTP://example.org", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://exa mple.org", false},
      {"https://example.org/\n--flag", false},
      {"ftp://example.org", false},
  };
  for (auto& c : cases) {
    // Made afresh for each case, as the list is cleared, so that counts do not carry over.
    Log::Capture log;
    opened.clear();
    button->url = c.url;
    button->Click();
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    EXPECT_EQ(log.Warnings(), c.opens ? 0 : 1) << c.url;
    // The size check above does not stop the test, so an empty list must not be indexed here.
    if (c.opens && !opened.empty()) {
      EXPECT_EQ(opened[0], c.url);
    }
  }
}

}  // namespace
