#include <gtest/gtest.h>

#include "core/platform/Log.h"
#include "core/window/Window.h"
#include "core/window/WindowFit.h"

namespace {

TEST(Window, OpensOnlyWebLinks) {
  Log::Capture log;
  for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "-e sh",
                          "https://example.org/a\nb"})
    EXPECT_FALSE(Window::OpenURL(url)) << url;
  EXPECT_EQ(log.Warnings(), 6);
}

TEST(Window, DefaultSizeFitsTheUsableAreaBothWays) {
  struct Case {
    int usableW, usableH;
    int width, height;
  };
  const Case cases[] = {
      {1920, 1040, 540, 960},  // a desktop: the preferred size
      {2560, 1400, 540, 960},  // larger screens do not make it larger
      {1366, 728, 360, 640},   // a laptop: the height limits it
      {600, 1000, 513, 912},   // nearly wide enough: still the height
      {500, 1000, 459, 816},   // a narrow, tall screen: the width limits it
      {400, 1900, 360, 640},   // narrower still
      {150, 200, 180, 320},    // tiny: the smallest window the game allows
      {0, 0, 540, 960},        // the display did not say
      {-1, 900, 540, 960},
  };
  for (const Case& c : cases) {
    const WindowFit fit = WindowFit::For(c.usableW, c.usableH);
    EXPECT_EQ(fit.width, c.width) << c.usableW << "x" << c.usableH;
    EXPECT_EQ(fit.height, c.height) << c.usableW << "x" << c.usableH;
    EXPECT_EQ(fit.width * 16, fit.height * 9) << "not phone-shaped at " << c.usableW << "x" << c.usableH;
  }
}

}  // namespace
