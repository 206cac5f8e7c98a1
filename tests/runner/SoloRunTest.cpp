#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/Loopback.h"

namespace {

namespace fs = std::filesystem;

// One trace row: t, then the watched values in the order of kWatches.
struct Row {
  double t;
  float x, y, z, vx, vy, vz;
  bool kinematic;
  bool solo;
  bool gameplayCamera;
  float floorZ;
};

const char* kRunner = "SoloScreen/Runner Course/Guy 1 Player";
const char* kWatches[] = {"position.x", "position.y", "position.z", "velocity.x", "velocity.y", "velocity.z",
                          "Rigidbody.isKinematic"};

std::vector<Row> ReadTrace(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // the header
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    Row r{};
    long step;
    int kinematic, solo, camera;
    fields >> r.t >> step >> r.x >> r.y >> r.z >> r.vx >> r.vy >> r.vz >> kinematic >> solo >> camera >> r.floorZ;
    r.kinematic = kinematic != 0;
    r.solo = solo != 0;
    r.gameplayCamera = camera != 0;
    rows.push_back(r);
  }
  return rows;
}

// The game itself, headless, from its front door as a player on a Russian device (no consent
// gate) plays it: Play, Solo, steering across both bounds, a tap to jump, standing in the way
// of the first beam, then Back to the mode selection.
TEST(RunnerSoloRun, FromTheMenuTheTraceShowsTheWaitBoundsJumpReturnAndBack) {
  const fs::path dir = fs::temp_directory_path() / ("tumble_solo_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string watches;
  for (const char* w : kWatches) watches += std::string(watches.empty() ? "" : ",") + kRunner + ":" + w;
  watches += ",SoloScreen:active,GameplayCamera:active,SoloScreen/Runner Course/Floor:position.z";
  const std::string offline = "http://127.0.0.1:" + std::to_string(tumble::test::ClosedPort()) + "/flag";
  const std::string command = std::string("'") + TUMBLE_EXECUTABLE + "' --headless --seconds 13.5 --language ru --input '" +
                              TUMBLE_SOURCE_DIR + "/tests/runner/solo_run.json' --flag-address " + offline +
                              " --data-dir '" + (dir / "data").string() + "' --log '" + (dir / "log.txt").string() +
                              "' --trace '" + (dir / "t.csv").string() + "' --watch '" + watches + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
  ASSERT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("scene 'menu' ran 13.50 s headless"), std::string::npos) << output;
  EXPECT_NE(output.find(", 0 errors logged"), std::string::npos) << output;

  const std::vector<Row> rows = ReadTrace(dir / "t.csv");
  ASSERT_EQ(rows.size(), 675u);
  std::ifstream logFile(dir / "log.txt");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  fs::remove_all(dir);

  // Solo switches the course on a second in, seen from the gameplay camera.
  size_t i = 0;
  while (i < rows.size() && !rows[i].solo) ++i;
  ASSERT_LT(i, rows.size());
  EXPECT_NEAR(rows[i].t, 1.0, 0.03) << "entered solo";
  EXPECT_TRUE(rows[i].gameplayCamera);
  const double start = rows[i].t;

  // Held, kinematic, where it was made, until the release 4 s later.
  for (; i < rows.size() && rows[i].kinematic; ++i) {
    ASSERT_EQ(rows[i].y, 0.02f) << "t " << rows[i].t;
  }
  ASSERT_LT(i, rows.size());
  EXPECT_NEAR(rows[i].t - start, 4.0, 0.03) << "released";

  // Steered to each bound, and no further.
  float minX = 100, maxX = -100, maxY = -100;
  for (const Row& r : rows) {
    minX = std::min(minX, r.x);
    maxX = std::max(maxX, r.x);
    if (r.t > 7.0) maxY = std::max(maxY, r.y);
  }
  EXPECT_NEAR(maxX, 6.12f, 1e-4f);
  EXPECT_NEAR(minX, -2.58f, 1e-4f);
  EXPECT_GT(maxY, 1.0f) << "the tap at 7 s jumped";
  EXPECT_NE(log.find("eventData.delta.x = 600\neventData.delta.x = -1200\neventData.delta.x = 435\n"), std::string::npos)
      << log;

  // Knocked back by the beam's hub, and put back at the start at rest.
  size_t back = i;
  while (back < rows.size() && !(rows[back].t > 7.5 && rows[back].z == 0 && rows[back].y == 0.02f)) ++back;
  ASSERT_LT(back, rows.size()) << "never returned";
  EXPECT_LT(rows[back - 1].z, -3.0f) << "it came from the volume behind the start";
  EXPECT_EQ(rows[back].x, 1.77f);
  EXPECT_EQ(rows[back].vx, 0.0f);
  EXPECT_EQ(rows[back].vy, 0.0f);
  EXPECT_EQ(rows[back].vz, 0.0f);
  EXPECT_NE(log.find("ToStartPos"), std::string::npos);

  // Back to the mode selection: the course is switched off with its screen, so the floor
  // and the runner stay where they were until the next run.
  size_t left = back;
  while (left < rows.size() && rows[left].solo) ++left;
  ASSERT_LT(left, rows.size()) << "never left";
  EXPECT_NEAR(rows[left].t, 12.5, 0.03);
  EXPECT_FALSE(rows[left].gameplayCamera);
  EXPECT_LT(rows[left - 1].floorZ, rows[i].floorZ - 40.0f) << "the floor streamed while the screen was on";
  EXPECT_EQ(rows.back().floorZ, rows[left].floorZ);
  EXPECT_EQ(rows.back().z, rows[left].z);
  EXPECT_EQ(rows.back().x, rows[left].x);
}

}  // namespace
