// Runs the built game in a window under a virtual display, takes a
// screenshot of the render-test scene and looks at its pixels.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "support/RunProgram.h"
#include "support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

// The game as one shell word.
std::string Program() { return ShellQuote(ProgramPath()); }

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  // x from the left, y from the top.
  Vec3 At(int x, int y) const {
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.0f;
  }
};

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ProgramPath())) GTEST_SKIP() << "the game is not built at " << ProgramPath();
    if (RunShell("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh)";
    dir = MakeTempDir("shot");
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  std::string dir;
};

// Without --size the window fits a narrow screen in both directions and
// keeps the phone's shape.
TEST_F(Screenshot, DefaultWindowFitsANarrowScreen) {
  std::string png = dir + "/narrow.png";
  ProgramResult r;
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = RunShell("env -u WAYLAND_DISPLAY xvfb-run -a -s '-screen 0 420x900x24' " + Program() +
                 " --scene render-test --frames 2 --screenshot " + png + " --data-dir " + dir);
    if (r.status == 0 || r.out.find("Xvfb failed") == std::string::npos) break;
  }
  if (r.status != 0 && r.out.find("Xvfb failed") != std::string::npos) GTEST_SKIP() << "Xvfb did not start: " << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("(378x672)"), std::string::npos) << r.out;
}

TEST_F(Screenshot, RenderTestSceneShowsCubeLineTextAndImages) {
  std::string png = dir + "/shot.png";
  // Parallel tests may race for a display number: try again a few times.
  ProgramResult r;
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = RunShell("env -u WAYLAND_DISPLAY xvfb-run -a -s '-screen 0 1280x1024x24' " + Program() +
              " --scene render-test --size 540x960 --frames 3 --screenshot " + png + " --data-dir " + dir);
    if (r.status == 0 || r.out.find("Xvfb failed") == std::string::npos) break;
  }
  if (r.status != 0 && r.out.find("Xvfb failed") != std::string::npos) GTEST_SKIP() << "Xvfb did not start: " << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  Image img;
  int comp = 0;
  uint8_t* data = stbi_load(png.c_str(), &img.w, &img.h, &comp, 4);
  ASSERT_TRUE(data) << "no readable PNG";
  img.px.assign(data, data + size_t(img.w) * size_t(img.h) * 4);
  stbi_image_free(data);
  ASSERT_EQ(img.w, 540);
  ASSERT_EQ(img.h, 960);

  // The cube, lit red, in the middle of the screen.
  Vec3 cube = img.At(270, 480);
  EXPECT_GT(cube.r, 0.6f);
  EXPECT_LT(cube.g, 0.35f);
  // Sky above everything: light blue.
  Vec3 sky = img.At(20, 20);
  EXPECT_GT(sky.b, sky.r);
  EXPECT_GT(sky.b, 0.6f);

  // The title: white letters with a dark outline, around y = 130.
  int white = 0, dark = 0;
  for (int y = 90; y < 175; ++y)
    for (int x = 60; x < 480; ++x) {
      Vec3 c = img.At(x, y);
      if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++white;
      if (c.r < 0.25f && c.g < 0.25f && c.b < 0.3f) ++dark;
    }
  EXPECT_GT(white, 2500);
  EXPECT_GT(dark, 800);

  // The orange card (bottom-left) and the green button (bottom-right).
  Vec3 card = img.At(200, 760);
  EXPECT_GT(card.r, 0.85f);
  EXPECT_GT(card.g, 0.4f);
  EXPECT_LT(card.b, 0.3f);
  Vec3 button = img.At(330, 775);
  EXPECT_GT(button.g, 0.55f);
  EXPECT_LT(button.r, 0.45f);
  // Rounded corners: the card's very corner shows what lies behind it.
  Vec3 corner = img.At(47, 744);
  EXPECT_FALSE(corner.r > 0.85f && corner.b < 0.3f) << "a square corner";

  // The soft shadow on the disc: dark in its middle where the disc beside
  // it is light, and hidden behind the cube, which stands in front of part
  // of it.
  Vec3 shade = img.At(265, 615), disc = img.At(80, 620);
  EXPECT_LT(shade.g, 0.5f * disc.g);
  EXPECT_GT(disc.g, 0.6f);
  Vec3 cubeOverShadow = img.At(230, 545);
  EXPECT_GT(cubeOverShadow.r, 0.7f);
  // The glow to the left of the ball's label adds light to the sky.
  Vec3 glow = img.At(30, 380), skyBeside = img.At(120, 380);
  EXPECT_GT(glow.r, skyBeside.r + 0.2f);

  // The arch: a dark navy band somewhere above the cube in the middle column.
  bool line = false;
  for (int y = 150; y < 360 && !line; ++y) {
    Vec3 c = img.At(270, y);
    line = c.b > c.r + 0.1f && c.r < 0.3f && c.g < 0.3f;
  }
  EXPECT_TRUE(line);
}

TEST_F(Screenshot, WithoutGlEs3TheGameSaysWhatIsMissing) {
  // Mesa told to offer GL ES 2 only.
  ProgramResult r = RunShell("env -u WAYLAND_DISPLAY MESA_GLES_VERSION_OVERRIDE=2.0 xvfb-run -a -s '-screen 0 640x480x24' " +
                   Program() + " --scene render-test --frames 2 --data-dir " + dir);
  if (r.out.find("Xvfb failed") != std::string::npos) GTEST_SKIP() << "Xvfb did not start: " << r.out;
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("OpenGL ES 3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
}

TEST_F(Screenshot, WithoutADisplayTheGameSaysHowToRunHeadless) {
  ProgramResult r = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + Program() + " --scene render-test --data-dir " + dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
  // The same scene headless: no window, no GL, a clean exit.
  ProgramResult h = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY " + Program() + " --headless --scene render-test --frames 5 --data-dir " + dir);
  EXPECT_EQ(h.status, 0) << h.out;
}

TEST_F(Screenshot, AnUnwritablePictureIsRefusedBeforeAWindowOpens) {
  // No display at all: the refusal must come before the window is asked for.
  for (std::string target : {dir + "/missing/shot.png", dir, std::string("/dev/null")}) {
    ProgramResult r = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + Program() +
                               " --scene render-test --screenshot " + ShellQuote(target) + " --data-dir " + dir);
    EXPECT_EQ(r.status, 1) << target << ": " << r.out;
    EXPECT_NE(r.out.find("could not write the screenshot"), std::string::npos) << target << ": " << r.out;
    EXPECT_EQ(r.out.find("no display"), std::string::npos) << target << ": " << r.out;
  }
}

}  // namespace
