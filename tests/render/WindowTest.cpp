#include <gtest/gtest.h>

#include "core/platform/Log.h"
#include "core/window/Window.h"

namespace {

TEST(Window, OpensOnlyWebLinks) {
  Log::Capture log;
  for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "-e sh",
                          "https://example.org/a\nb"})
    EXPECT_FALSE(Window::OpenURL(url)) << url;
  EXPECT_EQ(log.Warnings(), 6);
}

}  // namespace
