// Renders real frames through SDL + GL (Mesa's software GL on CI) and checks pixels.
// Without a display it starts a private Xvfb; it skips only when none can be had.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DebugDraw.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GlDriver.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFactory.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/SceneTarget.h"
#include "platform/render/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRenderer.h"

// POSIX leaves this declaration to the program. It is handed to the spawned Xvfb so the server
// inherits the test's environment.
extern char** environ;

namespace tumble {
namespace {

// Channels run from 0 to 1. The luminance weights add up to 1, so white measures 1 and thresholds
// read as fractions of white.
struct Rgb {
  float r, g, b;
  float Luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

// Shining along the view, without shadows: every face turned to the camera is fully lit.
DirectionalLight LightFromCamera() {
  DirectionalLight light;
  // The direction is the way the light travels, so +z lights the faces whose normals point to -z,
  // towards a camera looking along +z.
  light.direction = {0, 0, 1};
  light.castsShadows = false;
  return light;
}

Rgb At(const RgbaImage& image, int x, int y) {
  // Row 0 is the top of the image. Alpha is dropped because the checks concern only the colour on
  // screen.
  const std::uint8_t* p = image.Pixel(x, y);
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

std::shared_ptr<Material> Paint(const Color& color) {
  auto material = std::make_shared<Material>();
  material->color = color;
  // Without a highlight, a pixel's brightness does not change with the angle to the camera, so
  // fixed thresholds hold across a face.
  material->specular = 0.0f;
  return material;
}

RenderView LookFrom(const Vector3& eye, const Vector3& target, const ScreenSize& size,
                    const Vector3& up = Vector3::Up()) {
  RenderView view;
  // A view matrix is the inverse of the camera's own pose. The up vector must not be parallel to
  // the line of sight, so a caller looking straight down has to pass another one.
  view.view = Matrix4x4::TRS(eye, Quaternion::LookRotation(target - eye, up), Vector3::One()).InverseAffine();
  view.projection =
      Matrix4x4::Perspective(60.0f, static_cast<float>(size.width) / static_cast<float>(size.height), 0.1f, 100.0f);
  return view;
}

// World point to pixel (top-down rows) through the view's own matrices.
std::pair<int, int> Project(const RenderView& view, const ScreenSize& size, const Vector3& world) {
  const Matrix4x4 clip = view.projection * view.view;
  // The matrix is stored by columns, with the translation in elements 12 to 14. Clip z is not
  // needed to find a pixel. The point must lie in front of the camera, or dividing by w mirrors it
  // or fails.
  const float* m = clip.m;
  const float x = m[0] * world.x + m[4] * world.y + m[8] * world.z + m[12];
  const float y = m[1] * world.x + m[5] * world.y + m[9] * world.z + m[13];
  const float w = m[3] * world.x + m[7] * world.y + m[11] * world.z + m[15];
  // Maps -1..1 to 0..width, and flips y because image rows grow downwards. In a 320 × 240 image a
  // point on the view axis has x/w = y/w = 0 and lands on (160, 120).
  return {static_cast<int>((x / w * 0.5f + 0.5f) * size.width), static_cast<int>((0.5f - y / w * 0.5f) * size.height)};
}

// Mesa's GL driver keeps a few allocations for good in its own globals, and is unloaded when
// the window closes. The leak checker at exit then finds them unreferenced, allocated from code
// it can no longer name, so no suppression can match them. Kept loaded for the life of the
// process, the driver still holds them and nothing is reported.
void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string name = info->dlpi_name;
        if (name.find("_dri.so") != std::string::npos || name.find("libgallium") != std::string::npos) {
          // RTLD_NOLOAD makes this touch only a library that is already loaded, and RTLD_NODELETE
          // then marks that one as permanent. The returned handle is not needed for the mark to
          // last.
          dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // never unloaded from now on
        }
        // Zero tells the walk to continue. More than one loaded library can match, so it must not
        // stop at the first.
        return 0;
      },
      nullptr);
}

// Shares one window among the tests of a suite and gives each test a fresh renderer on it. The
// window, the private X server's process id and the reason for skipping are static because they
// outlive single tests. Opening a window needs a display, so the server is started first if none
// is named, or afterwards if the named one turns out to be unusable. Teardown runs the other way:
// renderer, window, server.
class RenderBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') StartXvfb();
    // The retry also serves a later suite in the same process. Teardown stops the server but
    // leaves DISPLAY naming it, so that suite's first attempt fails; with xvfbPid back at 0, a new
    // server is started and the window is tried again.
    if (!OpenWindow() && xvfbPid == 0 && StartXvfb()) OpenWindow();
    if (window) KeepGlDriverLoaded();
  }

  static void TearDownTestSuite() {
    // The window is a client of the X server, so it has to close before the server is stopped.
    window.reset();
    if (xvfbPid != 0) {
      kill(xvfbPid, SIGTERM);
      // Reaps the child so no zombie process remains, and makes sure the server has ended before
      // the id is forgotten.
      waitpid(xvfbPid, nullptr, 0);
      xvfbPid = 0;
    }
  }

  void SetUp() override {
    // The skip returns from SetUp with the renderer still null, and the test body is then not run,
    // so tests may use the renderer without checking it.
    if (!window) GTEST_SKIP() << "no X server could be used or started: " << skipReason;
    // The settings are read here, so a derived fixture must change them before calling this SetUp.
    // A test that changes them later has to build a new renderer.
    renderer = std::make_unique<GlRenderer>(*window, settings);
    // Size in pixels as drawn, which can differ from the requested window size; every projection
    // in the tests uses this one.
    size = window->DrawableSize();
  }

  // Releases the GL objects while the window and its context still exist, instead of leaving it to
  // the fixture's destructor.
  void TearDown() override { renderer.reset(); }

  static bool OpenWindow() {
    try {
      WindowSettings ws;
      ws.title = "RenderBackendTest";
      ws.width = 320;
      ws.height = 240;
      ws.resizable = false;
      // Frames need not wait for a display refresh, since the tests read pixels and do not watch
      // motion.
      ws.vsync = false;
      window = std::make_unique<Window>(ws);
      return true;
    } catch (const std::exception& e) {
      // A failure to open is not an error here. The text is kept for the skip message, and the
      // caller decides whether to try with its own server.
      skipReason = e.what();
      return false;
    }
  }

  // Xvfb picks a free display itself and writes its number to -displayfd.
  static bool StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // The child gets the write end under the same descriptor number, because pipe() does not set
    // close-on-exec. The number is passed as text on the command line.
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                          nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    // The parent must drop its copy of the write end. Otherwise a server that dies early would
    // never produce end of file, and the loop below would sit out its whole timeout.
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      skipReason = "Xvfb is not installed";
      return false;
    }
    std::string number;
    // The wait is up to 10 seconds for each byte, and reading ends at the newline, at end of file
    // or on an error. An output of "99" and a newline leaves "99" in number.
    pollfd readable{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&readable, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      // No number can also mean a server that hangs, so it is stopped and reaped here. xvfbPid is
      // not set yet, and teardown would not know of it.
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      skipReason = "Xvfb did not start";
      return false;
    }
    xvfbPid = pid;
    // Display 99 becomes ":99". The variable is overwritten because it may hold an unusable
    // display, and it must be set before the window is opened.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // Keeps SDL from choosing another video driver that would not use the server just started.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }

  void Render(const RenderView& view, const std::vector<DrawItem>& items) { renderer->Render(view, items); }

  static inline std::unique_ptr<Window> window;
  static inline pid_t xvfbPid = 0;
  static inline std::string skipReason;
  GlRendererSettings settings;
  std::unique_ptr<GlRenderer> renderer;
  ScreenSize size;
};

// Every quality draws the same scene its own way: multisampled or not, a larger or
// smaller shadow map, more or fewer taps.
class RenderQualityTest : public RenderBackendTest, public ::testing::WithParamInterface<GraphicsQuality> {
 protected:
  void SetUp() override {
    // Comes before the base SetUp, which builds the renderer from these settings.
    settings.quality = GetParam();
    RenderBackendTest::SetUp();
  }
};

TEST_P(RenderQualityTest, LitBoxOnGroundCastsASoftCleanShadow) {
  // Makes sure the asked quality was really taken, or the cases could all pass while drawing the
  // same way.
  ASSERT_EQ(renderer->graphics().quality, GetParam());
  DirectionalLight sun;
  // Mostly from above, leaning so the shadow falls to the box's right (+x).
  sun.direction = {1.0f, -1.0f, 0.0f};
  renderer->SetLight(sun);
  const std::vector<DrawItem> items = {
      {MeshFactory::Plane(20, 20), Paint({0.6f, 0.6f, 0.6f}), Matrix4x4::Identity()},
      {MeshFactory::Box({1, 1, 1}), Paint({0.9f, 0.1f, 0.1f}), Matrix4x4::Translate({0, 0.5f, 0})},
  };
  const RenderView view = LookFrom({0, 3, -5}, {0.5f, 0.3f, 0}, size);
  // The very first frame: no state left behind by an earlier one.
  Render(view, items);
  const RgbaImage image = window->ReadPixels();
  ASSERT_EQ(image.width, size.width);
  ASSERT_EQ(image.height, size.height);

  const auto pixel = [&](const Vector3& world) {
    const auto [x, y] = Project(view, size, world);
    return At(image, x, y);
  };
  // The face towards the camera, lit by the sun's sideways lean only a little.
  const Rgb box = pixel({0, 0.5f, -0.5f});
  // The face's normal (0, 0, -1) is at right angles to the light (1, -1, 0), so only modest
  // brightness is asked for. The ratios to green and blue then show that it is the red box.
  EXPECT_GT(box.r, 0.25f);
  EXPECT_GT(box.r, 2.0f * box.g);
  EXPECT_GT(box.r, 2.0f * box.b);

  // The box's top casts onto x in 0.5..1.5 along the light.
  const Rgb shadowed = pixel({1.0f, 0.0f, -0.2f});
  const Rgb lit = pixel({-1.5f, 0.0f, -0.2f});
  // Compared with lit ground and not with a fixed value, so ambient light and the quality's shadow
  // filter do not matter.
  EXPECT_LT(shadowed.Luminance(), 0.7f * lit.Luminance());

  // Open ground must be evenly lit: acne would show as dark speckles or stripes.
  float darkest = 1.0f, brightest = 0.0f;
  // Steps of 0.25 are exact in binary, so the last column at -1 and row at 2 are included: 9 × 17
  // samples, all to the left of the box and away from its shadow.
  for (float x = -3.0f; x <= -1.0f; x += 0.25f) {
    for (float z = -2.0f; z <= 2.0f; z += 0.25f) {
      const float l = pixel({x, 0.0f, z}).Luminance();
      darkest = std::min(darkest, l);
      brightest = std::max(brightest, l);
    }
  }
  EXPECT_GT(darkest, 0.9f * brightest) << "uneven lighting on open ground (shadow acne?)";
}

TEST_P(RenderQualityTest, EdgesAreSmoothExactlyWhenMultisampled) {
  renderer->SetLight(LightFromCamera());
  // A flat white face turned 30° on black: its edges cross pixels at a slant.
  const std::vector<DrawItem> items = {
      {MeshFactory::Box({2, 2, 0.01f}), Paint(Color::White()),
       Matrix4x4::TRS({0, 0, 6}, Quaternion::Euler(0, 0, 30), Vector3::One())}};
  RenderView view = LookFrom({0, 0, 0}, {0, 0, 1}, size);
  view.clear = Color::Black();
  Render(view, items);
  const RgbaImage image = window->ReadPixels();
  // The face's own brightness sets the scale for the count below, so the test does not depend on
  // how bright full light comes out.
  const float face = At(image, image.width / 2, image.height / 2).Luminance();
  ASSERT_GT(face, 0.5f);
  int between = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const float l = At(image, x, y).Luminance();
      // Counts pixels that are neither face nor background. Against black, a pixel partly covered
      // by the face falls in between when its samples are averaged, while without multisampling
      // each pixel is one or the other.
      if (l > 0.15f * face && l < 0.85f * face) ++between;
    }
  }
  // The square's outline is some 350 pixels long.
  if (renderer->graphics().msaaSamples > 0) {
    EXPECT_GT(between, 150) << "blended edge pixels";
  } else {
    // A few are tolerated, but far fewer than a smoothed outline would give.
    EXPECT_LT(between, 20) << "edge pixels are either face or background";
  }
}

// Auto is left out: it resolves to one of these three, so the check that the renderer kept the
// requested quality could not hold for it.
INSTANTIATE_TEST_SUITE_P(Qualities, RenderQualityTest,
                         ::testing::Values(GraphicsQuality::High, GraphicsQuality::Medium, GraphicsQuality::Low),
                         [](const ::testing::TestParamInfo<GraphicsQuality>& info) {
                           return std::string(NameOf(info.param));
                         });

// The map is drawn again only when a caster or the light moved: a still frame keeps the
// shadow, a moved caster takes it along and leaves no ghost behind.
TEST_F(RenderBackendTest, ShadowsStayForStillCastersAndFollowMovedOnes) {
  DirectionalLight sun;
  sun.direction = {1.0f, -1.0f, 0.0f};
  renderer->SetLight(sun);
  std::vector<DrawItem> items = {
      {MeshFactory::Plane(20, 20), Paint({0.6f, 0.6f, 0.6f}), Matrix4x4::Identity()},
      {MeshFactory::Box({1, 1, 1}), Paint({0.9f, 0.1f, 0.1f}), Matrix4x4::Translate({0, 0.5f, 0})},
  };
  const RenderView view = LookFrom({0, 3, -5}, {0.5f, 0.3f, 0}, size);
  // Reads the window anew on each call, so it measures the latest frame and can serve before and
  // after the box moves.
  const auto luminance = [&](const Vector3& world) {
    const RgbaImage image = window->ReadPixels();
    const auto [x, y] = Project(view, size, world);
    return At(image, x, y).Luminance();
  };
  // Each point lies in the middle of a shadow. The box at x = 0 casts onto 0.5..1.5, and moved to
  // x = -2 it casts onto -1.5..-0.5. The open point at -3 is clear of both shadows and of the box
  // in either place.
  const Vector3 behindFirst{1.0f, 0.0f, -0.2f};
  const Vector3 behindSecond{-1.0f, 0.0f, -0.2f};
  const Vector3 open{-3.0f, 0.0f, -0.2f};
  // The first frame has to draw the shadow map and the second may reuse it; both must show the
  // same shadow.
  for (int frame = 0; frame < 2; ++frame) {
    Render(view, items);
    EXPECT_LT(luminance(behindFirst), 0.7f * luminance(open)) << "frame " << frame;
  }
  // Only the matrix changes while mesh and material stay the same, so a moved caster has to be
  // noticed by its transform.
  items[1].model = Matrix4x4::Translate({-2.0f, 0.5f, 0});
  Render(view, items);
  EXPECT_GT(luminance(behindFirst), 0.9f * luminance(open)) << "the shadow stayed where the box was";
  EXPECT_LT(luminance(behindSecond), 0.7f * luminance(open)) << "the shadow did not follow the box";
}

TEST_F(RenderBackendTest, AutoOnASoftwareRasteriserDrawsLow) {
  // The choice depends on the machine, so the test applies only where the driver reports a
  // software rasteriser. The settings are left at their defaults, which is what lets the driver's
  // name decide.
  if (!GraphicsSettings::IsSoftwareRasteriser(GlDriver::RendererName())) GTEST_SKIP() << "a hardware GPU";
  EXPECT_EQ(renderer->graphics().quality, GraphicsQuality::Low);
}

// Once the driver has refused multisampling, a new size must not bring the target back: the
// view would resolve into a black window again.
TEST_F(RenderBackendTest, ARefusedSceneTargetStaysRefused) {
  SceneTarget target;
  // Preparing must succeed first, so that the later failures can be put down to the refusal. The
  // fixture's window supplies the GL context this needs.
  ASSERT_TRUE(target.Prepare(size.width, size.height, 4));
  EXPECT_NE(target.framebuffer(), 0u);
  target.Refuse("a test");
  // Framebuffer 0 is the window itself in GL, so after a refusal drawing goes straight there.
  EXPECT_EQ(target.framebuffer(), 0u);
  EXPECT_FALSE(target.Prepare(size.width, size.height, 4));
  // Changes the sample count as well as the size: asking for fewer samples must not lift the
  // refusal either.
  EXPECT_FALSE(target.Prepare(size.width / 2, size.height / 2, 2));
  EXPECT_EQ(target.framebuffer(), 0u);
}

TEST_F(RenderBackendTest, WorldRightAndUpAreRightAndUpOnScreenAndFrontFacesShow) {
  renderer->SetLight(LightFromCamera());
  const auto box = MeshFactory::Box({1, 1, 1});
  const std::vector<DrawItem> items = {
      {box, Paint({0.1f, 0.9f, 0.1f}), Matrix4x4::Translate({3, 0, 10})},
      {box, Paint({0.1f, 0.1f, 0.9f}), Matrix4x4::Translate({0, 3, 10})},
      {box, Paint({0.9f, 0.1f, 0.1f}), Matrix4x4::Translate({0, 0, 10})},
  };
  RenderView view = LookFrom({0, 0, 0}, {0, 0, 1}, size);
  view.clear = Color::Black();
  Render(view, items);
  const RgbaImage image = window->ReadPixels();

  // Centroids of the strongly green and blue pixels, found without the projection.
  double greenX = 0, greenCount = 0, blueY = 0, blueCount = 0;
  // Measures positions from the image alone, so an error shared by the projection matrix and the
  // Project helper cannot hide a mirrored picture.
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb p = At(image, x, y);
      // The limit on red keeps out white or grey pixels, which are strong in every channel.
      if (p.g > 0.4f && p.r < 0.3f) greenX += x, ++greenCount;
      if (p.b > 0.4f && p.r < 0.3f) blueY += y, ++blueCount;
    }
  }
  ASSERT_GT(greenCount, 0);
  ASSERT_GT(blueCount, 0);
  // The middle would be 0.5, so 0.6 and 0.4 demand a clear shift to the right and upwards. Rows
  // count from the top, which makes "up" the smaller y.
  EXPECT_GT(greenX / greenCount, image.width * 0.6) << "+x in the world should be right on screen";
  EXPECT_LT(blueY / blueCount, image.height * 0.4) << "+y in the world should be up on screen";

  // The face turned to the camera, in full light; culling the wrong way would show the
  // unlit inside of the far face instead.
  const Rgb centre = At(image, image.width / 2, image.height / 2);
  EXPECT_GT(centre.r, 0.7f);
}

TEST_F(RenderBackendTest, TransparentItemsBlendOverOpaqueOnesWhateverTheListOrder) {
  renderer->SetLight(LightFromCamera());
  // The nearer, transparent pane is listed first on purpose. Drawn in that order it would blend
  // with the black background, and the box could not show through as it should.
  const std::vector<DrawItem> items = {
      {MeshFactory::Box({2, 2, 0.1f}), Paint({0.1f, 0.1f, 1.0f, 0.5f}), Matrix4x4::Translate({0, 0, 4})},
      {MeshFactory::Box({1, 1, 1}), Paint({1.0f, 0.1f, 0.1f}), Matrix4x4::Translate({0, 0, 6})},
  };
  RenderView view = LookFrom({0, 0, 0}, {0, 0, 1}, size);
  view.clear = Color::Black();
  Render(view, items);
  // A plain half-and-half mix at full light gives 0.5 × 0.1 + 0.5 × 1.0 = 0.55 for red, and the
  // same for blue. The limit of 0.3 leaves room for shading.
  const Rgb centre = At(window->ReadPixels(), size.width / 2, size.height / 2);
  EXPECT_GT(centre.r, 0.3f) << "the red box behind should show through";
  EXPECT_GT(centre.b, 0.3f) << "the blue pane should tint it";
}

TEST_F(RenderBackendTest, DebugLinesShowForOneFrameOnly) {
  RenderView view = LookFrom({0, 0, 0}, {0, 0, 1}, size);
  view.clear = Color::Black();
  const auto [x, y] = Project(view, size, {0, 0, 5});
  // Lines are queued before Render and drawn by it, even when the list of items is empty.
  renderer->DrawLine({-3, 0, 5}, {3, 0, 5}, Color::Yellow());
  renderer->DrawWireSphere({0, 0, 5}, 1.0f, Color::Green());
  Render(view, {});
  const RgbaImage first = window->ReadPixels();
  const auto lit = [&](int px, int py) { return At(first, px, py).Luminance() > 0.3f; };
  // A thin line may be rasterised one row away from the rounded projection, so the neighbouring
  // rows count too.
  EXPECT_TRUE(lit(x, y) || lit(x, y + 1) || lit(x, y - 1)) << "line through the centre";
  // The sphere has radius 1 around (0, 0, 5), so its upright circle passes through (0, 1, 5).
  const auto [top, topY] = Project(view, size, {0, 1, 5});
  EXPECT_TRUE(lit(top, topY) || lit(top, topY + 1) || lit(top, topY - 1)) << "sphere's circle at its top";

  Render(view, {});
  const RgbaImage second = window->ReadPixels();
  // Nothing was queued for this frame, so the pixels must be back to the black clear colour.
  EXPECT_LT(At(second, x, y).Luminance() + At(second, x, y + 1).Luminance(), 0.05f);
}

TEST_F(RenderBackendTest, WhatDidNotChangeIsNotSentToTheGpuAgain) {
  DirectionalLight sun;
  sun.direction = {1.0f, -1.0f, 0.5f};
  renderer->SetLight(sun);
  const auto ball = MeshFactory::Sphere(0.5f);
  std::vector<DrawItem> items = {{MeshFactory::Plane(20, 20), Paint({0.6f, 0.6f, 0.6f}), Matrix4x4::Identity()},
                                 {ball, Paint(Color::Red()), Matrix4x4::Translate({0, 0.5f, 0})}};
  const RenderView view = LookFrom({0, 3, -5}, {0, 0.5f, 0}, size);
  const std::uint8_t texel[] = {255, 255, 255, 255};
  TextureHandle label = renderer->CreateTexture(1, 1, texel);
  // One whole frame, 3D and then 2D. The count is read after Flush2D so that bytes sent for the
  // quads are included.
  const auto frame = [&] {
    Render(view, items);
    renderer->DrawQuad2D({10, 10, 50, 20}, Color::White(), label);
    renderer->Flush2D();
    return renderer->LastUploadedBytes();
  };
  // The first frame has to send the meshes along with everything else, which makes it the
  // yardstick for the later ones.
  const long first = frame();
  EXPECT_GT(first, 0);
  EXPECT_EQ(frame(), 0) << "the same frame again";
  items[1].model = Matrix4x4::Translate({0.5f, 0.5f, 0});
  const long moved = frame();
  EXPECT_GT(moved, 0) << "where the ball is";
  // Only the small per-object data may travel again. Sending the sphere's vertices once more would
  // push the count far above a tenth of the first frame.
  EXPECT_LT(moved, first / 10) << "its mesh is on the GPU already";
  renderer->DestroyTexture(label);
}

TEST_F(RenderBackendTest, QuadsArePlacedInPixelsFromTheTopLeftAndBlend) {
  RenderView view;
  view.clear = Color::Black();
  // Clears the window to black first, so that every colour read below comes from the quads.
  Render(view, {});
  // Two texels, red then blue, as the UI layer hands over rasterised text.
  const std::uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
  TextureHandle texture = renderer->CreateTexture(2, 1, texels);
  ASSERT_TRUE(texture);
  // Rectangles are x, y, width and height. This one covers columns 10 to 49 and rows 20 to 49, so
  // (15, 25) is inside, (15, 55) below it and (5, 25) to its left.
  renderer->DrawQuad2D({10, 20, 40, 30}, Color::Green());
  renderer->DrawQuad2D({100, 100, 64, 32}, Color::White(), texture);
  renderer->DrawQuad2D({200, 10, 20, 20}, {1, 1, 1, 0.5f});
  renderer->Flush2D();
  const RgbaImage image = window->ReadPixels();

  const Rgb green = At(image, 15, 25);
  EXPECT_GT(green.g, 0.9f);
  EXPECT_LT(At(image, 15, 55).g, 0.1f) << "quad must end 30 px below its top edge";
  EXPECT_LT(At(image, 5, 25).g, 0.1f);
  // The two texels are stretched over columns 100 to 163. The samples sit 4 pixels in from either
  // end, away from the middle where filtering may mix red and blue.
  const Rgb left = At(image, 104, 116);
  const Rgb right = At(image, 160, 116);
  EXPECT_GT(left.r, 0.8f);
  EXPECT_LT(left.b, 0.2f);
  EXPECT_GT(right.b, 0.8f);
  EXPECT_LT(right.r, 0.2f);
  // White at half opacity over black gives 0.5.
  EXPECT_NEAR(At(image, 210, 20).r, 0.5f, 0.05f);
  renderer->DestroyTexture(texture);
  // DestroyTexture also empties the caller's handle, so a destroyed texture cannot be drawn by
  // mistake through it.
  EXPECT_FALSE(texture);
}

TEST_F(RenderBackendTest, MaterialTexturesLoadFromTheRootUprightAndBadOnesDrawPlain) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("render_textures_" + std::to_string(getpid()));
  const std::filesystem::path root = scratch / "assets";
  std::filesystem::create_directories(root);
  std::filesystem::create_directories(scratch / "outside");
  RgbaImage image(2, 2);
  // The top row is red and the bottom one blue, so a texture loaded upside down shows up as
  // swapped colours.
  for (int x = 0; x < 2; ++x) {
    const std::uint8_t red[] = {255, 0, 0, 255};
    const std::uint8_t blue[] = {0, 0, 255, 255};
    std::copy(red, red + 4, image.Pixel(x, 0));
    std::copy(blue, blue + 4, image.Pixel(x, 1));
  }
  ASSERT_TRUE(image.WritePng((root / "upright.png").string()));
  ASSERT_TRUE(image.WritePng((scratch / "outside" / "escape.png").string()));

  settings.textureRoot = root.string();
  // The fixture built its renderer before the texture root was set, so it is replaced by one that
  // reads the new settings.
  renderer = std::make_unique<GlRenderer>(*window, settings);
  DirectionalLight overhead;
  overhead.direction = {0, -1, 0};
  overhead.castsShadows = false;
  renderer->SetLight(overhead);
  const auto textured = [](const std::string& path) {
    auto material = Paint(Color::White());
    material->texturePath = path;
    return material;
  };
  // A broken mesh is skipped, not drawn and not fatal.
  auto broken = std::make_shared<Mesh>(*MeshFactory::Box({1, 1, 1}));
  // One index is far out of range, and three are added so that the count still forms whole
  // triangles. Only the stray index makes the mesh invalid.
  broken->indices.push_back(9999);
  broken->indices.push_back(0);
  broken->indices.push_back(1);
  broken->MarkModified();
  const auto plane = MeshFactory::Plane(1, 1);
  // Three planes ask for something that must not load: a relative path that leaves the root, an
  // absolute path, and a file that does not exist. The first of these points to a valid image, so
  // a plain result shows that the path was turned down and not that decoding failed.
  const std::vector<DrawItem> items = {
      {plane, textured("upright.png"), Matrix4x4::Translate({0, 0, 0})},
      {plane, textured("../outside/escape.png"), Matrix4x4::Translate({1.2f, 0, 0})},
      {plane, textured("/etc/hostname"), Matrix4x4::Translate({-1.2f, 0, 0})},
      {plane, textured("missing.png"), Matrix4x4::Translate({0, 0, -1.2f})},
      {broken, Paint(Color::Green()), Matrix4x4::Translate({0, 0.5f, 1.2f})},
  };
  // Looking straight down with +z at the top of the screen.
  const RenderView view = LookFrom({0, 4, 0}, {0, 0, 0}, size, Vector3::Forward());
  Render(view, items);
  const RgbaImage shot = window->ReadPixels();
  const auto pixel = [&](const Vector3& world) {
    const auto [x, y] = Project(view, size, world);
    return At(shot, x, y);
  };
  // Image top row at the far (+z) edge, as a picture lying face up.
  const Rgb far = pixel({0, 0, 0.3f});
  const Rgb near = pixel({0, 0, -0.3f});
  EXPECT_GT(far.r, 0.6f);
  EXPECT_LT(far.b, 0.3f);
  EXPECT_GT(near.b, 0.6f);
  EXPECT_LT(near.r, 0.3f);
  for (const Vector3& at : {Vector3{1.2f, 0, 0}, Vector3{-1.2f, 0, 0}, Vector3{0, 0, -1.2f}}) {
    const Rgb plain = pixel(at);
    // The smallest channel is tested because the two-colour image is dark in at least one channel
    // everywhere, while untextured white is high in all three.
    EXPECT_GT(std::min({plain.r, plain.g, plain.b}), 0.6f) << "untextured white at x=" << at.x << " z=" << at.z;
  }
  EXPECT_LT(pixel({0, 0, 1.2f}).g, 0.9f) << "the broken mesh must not be drawn";
  std::filesystem::remove_all(scratch);
}

TEST_F(RenderBackendTest, ScreenshotRoundTripsThroughPng) {
  RenderView view;
  view.clear = {0.2f, 0.4f, 0.6f, 1.0f};
  Render(view, {});
  renderer->DrawQuad2D({0, 0, 8, 8}, Color::Red());
  renderer->Flush2D();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(window->SavePng(path.string(), &error)) << error;
  // Nothing is drawn between saving and reading, so both see the same frame, and since PNG is
  // lossless the pixels can be compared exactly.
  const RgbaImage expected = window->ReadPixels();
  const std::optional<RgbaImage> loaded = RgbaImage::Load(path.string());
  // Removed before the assertion below, which would return early and leave the file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, expected.width);
  EXPECT_EQ(loaded->height, expected.height);
  EXPECT_EQ(loaded->pixels, expected.pixels);
  // Equal arrays alone would not reveal a flip made both in reading and in saving; the quad drawn
  // at the top left does.
  EXPECT_GT(At(*loaded, 2, 2).r, 0.9f) << "top-left quad must be in the file's first rows";

  EXPECT_FALSE(window->SavePng("/nonexistent-folder/shot.png", &error));
  // The message has to name the path, so that a user can see which file could not be written.
  EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos);
}

TEST_F(RenderBackendTest, SceneRendererDrawsTheSceneAndShowsAReplacedMaterialNextFrame) {
  Scene scene;
  GameObject& eye = scene.CreateGameObject("Main Camera");
  eye.tag = "MainCamera";
  eye.transform().SetPosition({0, 2, -4});
  eye.transform().LookAt({0, 0.5f, 0});
  eye.AddComponent<Camera>();
  GameObject& sun = scene.CreateGameObject("Sun");
  sun.transform().SetRotation(Quaternion::Euler(50, 20, 0));
  sun.AddComponent<Light>();
  auto* ground = scene.CreateGameObject("Ground").AddComponent<MeshRenderer>();
  ground->mesh = MeshFactory::Plane(20, 20);
  ground->materials = {Paint({0.5f, 0.5f, 0.5f})};
  GameObject& block = scene.CreateGameObject("Block");
  block.transform().SetPosition({0, 0.5f, 0});
  auto* body = block.AddComponent<MeshRenderer>();
  body->mesh = MeshFactory::Box({1, 1, 1});
  body->materials = {Paint({0.9f, 0.1f, 0.1f})};

  SceneRenderer sceneRenderer(*window, *renderer);
  // Debug shapes go into a list shared by the whole program, so one left over after Render would
  // turn up in the next frame, or in another test.
  DebugDraw::DrawLine({-5, 0.01f, -1}, {5, 0.01f, -1}, Color::Yellow());
  sceneRenderer.Render(scene);
  EXPECT_TRUE(DebugDraw::lines().empty()) << "debug primitives last one frame";
  // Uses the view the renderer built from the scene's camera, so the pixel is found through the
  // same matrices as the picture. The camera stays put, and the same pixel serves for the second
  // frame.
  const RenderView& view = sceneRenderer.list().view();
  const auto [x, y] = Project(view, size, {0, 0.5f, -0.5f});
  const Rgb before = At(window->ReadPixels(), x, y);
  EXPECT_GT(before.r, 2.0f * before.g);

  // Green replaces red on the same mesh and transform, so a list kept from the first frame without
  // looking at materials would still draw red.
  body->SetMaterial(Paint({0.1f, 0.9f, 0.1f}));
  sceneRenderer.Render(scene);
  const Rgb after = At(window->ReadPixels(), x, y);
  EXPECT_GT(after.g, 2.0f * after.r);
}

// A rounded button drawn nine-sliced shows the background in its cut corners, and a
// label with a shadow has it beneath, below and to the right of its glyphs.
TEST_F(RenderBackendTest, TheUIDrawsRoundedCornersAndTextShadows) {
  // The screen size is static and shared by all canvases, so it is set to match this window before
  // the scene is built, and put back below once the image has been read.
  Canvas::SetScreenSize(size.width, size.height);
  Scene scene;
  GameObject& root = scene.CreateGameObject("Canvas");
  // With the reference resolution equal to the window's size, one canvas unit is one pixel, and
  // the rectangles below can be checked by pixel coordinates.
  root.AddComponent<Canvas>()->referenceResolution = {static_cast<float>(size.width), static_cast<float>(size.height)};
  const auto place = [&](const char* name, Rect2D r) -> GameObject& {
    GameObject& o = scene.CreateGameObject(name, &root.transform());
    o.AddComponent<RectTransform>()->SetAnchored({0, 0}, {0, 0}, {r.x, r.y}, {r.width, r.height});
    return o;
  };
  auto* back = place("Back", {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)}).AddComponent<Image>();
  back->color = Color::Blue();
  auto* button = place("Button", {20, 20, 160, 80}).AddComponent<Image>();
  button->sprite = Sprite::Rounded();
  // The corner pieces keep this size while the middle stretches. For an arc that fills the border,
  // the centre is at (50, 50) and the radius 30; pixel (22, 22) is about 39.6 away, so it falls in
  // the cut corner and shows the blue behind.
  button->slicedBorder = 30;
  button->color = Color::Red();
  auto* label = place("Label", {200, 40, 100, 100}).AddComponent<Text>();
  // The full block character is a solid rectangle, so the corners of its bounding box are filled
  // and the offsets measured from them below are reliable.
  label->text = "\u2588";
  label->fontSize = 48;
  label->shadowColor = Color::Black();
  label->shadowOffset = {8, 8};

  RenderView view;
  view.clear = Color::Black();
  // The UI is drawn over a finished frame, so an empty one is rendered first to clear the window.
  Render(view, {});
  UIRenderer ui(*window, *renderer);
  ui.Draw(scene);
  const RgbaImage image = window->ReadPixels();
  Canvas::SetScreenSize(1280, 720);

  EXPECT_GT(At(image, 22, 22).b, 0.8f) << "the corner is cut";
  EXPECT_GT(At(image, 100, 22).r, 0.8f) << "the top edge between the corners";
  EXPECT_GT(At(image, 100, 60).r, 0.8f);
  EXPECT_GT(At(image, 22, 60).r, 0.8f) << "the left edge between the corners";

  // Starts inside out, and maxX stays at -1 if no white pixel is found, which the assertion after
  // the loop tests.
  int minX = size.width, minY = size.height, maxX = -1, maxY = -1;
  // The area reaches 10 pixels or more beyond the label's rectangle of 200..300 by 40..140 and
  // stays clear of the button. Asking for all three channels leaves out the blue background and
  // the black shadow.
  for (int y = 30; y < 160; ++y) {
    for (int x = 190; x < 310; ++x) {
      const Rgb p = At(image, x, y);
      if (p.r > 0.9f && p.g > 0.9f && p.b > 0.9f) {
        minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
      }
    }
  }
  ASSERT_GE(maxX, 0) << "the glyph was drawn";
  // The shadow is shifted by 8 each way, so 4 pixels beyond the glyph's lower right corner lies in
  // the shadow but outside the glyph. The same distance beyond the opposite corner must still show
  // the blue background.
  EXPECT_LT(At(image, maxX + 4, maxY + 4).Luminance(), 0.05f) << "the shadow below and right";
  EXPECT_GT(At(image, minX - 4, minY - 4).b, 0.8f) << "no shadow above and left";
}

}  // namespace
}  // namespace tumble
