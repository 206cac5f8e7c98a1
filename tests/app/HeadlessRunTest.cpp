/*
 * Starts the built executable as a child process and checks what can be seen from outside it: the
 * exit code, the console output and the files it leaves. A test puts the scene or input JSON it
 * needs into the fixture's directory, passes paths from there to RunTumble as one argument string,
 * then reads back the trace or the log. RunTumble returns after the child has ended, so those
 * files are no longer being written when a test opens them. The directory is made before a test
 * and removed after it, so tests share no files.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode;
  std::string output;  // stdout and stderr together
};

// Runs the real program, the way tools outside the code do.
RunResult RunTumble(const std::string& args) {
  // The quotes keep a program path with spaces in one piece. args goes to the shell unquoted, so
  // that it splits into separate options; a path inside it must therefore hold no spaces or shell
  // characters. popen reads stdout alone, hence the 2>&1.
  const std::string command = std::string("'") + TUMBLE_EXECUTABLE + "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string out;
  // fread returns 0 at the end of the output, which ends the loop. The bytes are not
  // null-terminated, so append needs the count n.
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  // pclose waits for the child and returns a packed wait status, not the exit code itself. An exit
  // with 1 is unpacked to 1; an end by a signal becomes -1, which matches neither the 0 nor the 1
  // that the tests expect.
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class AppHeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test name does the
    // same for tests within one process.
    dir = fs::temp_directory_path() / ("tumble_app_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // The temporary stream closes at the end of the statement, so the text is flushed before a child
  // process opens the file.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }

  fs::path dir;
};

TEST_F(AppHeadlessRunTest, TracesOneRowPerPhysicsStepAndPrintsASummary) {
  const RunResult r = RunTumble("--headless --scene sample --seconds 2 --data-dir " + Path("data") + " --trace " +
                          Path("t.csv") + " --watch Hopper:position.y,Switch/Lamp:active,Hopper:Hopper.flips");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Two seconds make 120 frames at 60 a second, but 100 physics steps of 0.02 s. The two counts
  // differ, so the 100 rows below show that the trace follows steps, not frames.
  EXPECT_NE(r.output.find("tumble: scene 'sample' ran 2.00 s headless: 120 frames, 100 physics steps"),
            std::string::npos)
      << r.output;
  std::ifstream csv(Path("t.csv"));
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header, "t,step,Hopper:position.y,Switch/Lamp:active,Hopper:Hopper.flips");
  std::vector<std::string> rows;
  for (std::string line; std::getline(csv, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 100u);
  // rfind with position 0 can match at the very start alone, so this is a "starts with" check. The
  // comma after the step number keeps step 1 from matching 10 or 100.
  EXPECT_EQ(rows.front().rfind("0.02,1,", 0), 0u) << rows.front();
  EXPECT_EQ(rows.back().rfind("2,100,", 0), 0u) << rows.back();
}

// A click switches to the sample scene half way: the watches follow the new scene's
// objects, and one that names nothing there says so and leaves its column empty.
TEST_F(AppHeadlessRunTest, TraceWatchesResolveAgainInTheSceneARunSwitchesTo) {
  // Hopper exists in both scenes under the same path, while Only exists just in this one, so after
  // the switch one watch finds a new object and the other finds none.
  Write("first.json", R"({"objects": [
    {"name": "Hopper", "position": [0, 5, 0]},
    {"name": "Only"},
    {"name": "Loader", "components": [{"type": "SceneLoadButton", "sceneName": "sample"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Go", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "Button", "onClick": {"target": "Loader", "component": "SceneLoadButton", "operation": "Load"}}]}]}]})");
  // The click names its target by object path. At 0.5 s of a 1 s run it leaves time on both sides
  // of the scene change.
  Write("clicks.json", R"([{"t": 0.5, "click": "Canvas/Go"}])");
  const RunResult r = RunTumble("--headless --scene " + Path("first.json") + " --seconds 1 --input " + Path("clicks.json") +
                                " --data-dir " + Path("data") + " --log " + Path("log.txt") + " --trace " + Path("t.csv") +
                                " --watch Hopper:position.y,Only:active");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("scene 'sample' ran"), std::string::npos) << r.output;
  std::ifstream csv(Path("t.csv"));
  std::string line;
  std::getline(csv, line);
  std::vector<std::string> rows;
  for (; std::getline(csv, line);) rows.push_back(line);
  // One second is 50 steps of 0.02 s. Time and step number run on through the scene change: the
  // last row is still t 1, step 50.
  ASSERT_EQ(rows.size(), 50u);
  // Nothing moves this scene's Hopper, so it is still at the y of 5 from the JSON; the final 1 is
  // the active flag of Only.
  EXPECT_EQ(rows.front(), "0.02,1,5,1");
  // The sample's hopper hops between 0.5 and 1 m; Only has no values there.
  ASSERT_EQ(rows.back().rfind("1,50,", 0), 0u) << rows.back();
  // Cuts out the third column. The prefix "1,50," is 5 characters and the comma before the empty
  // last column is 1 more: for "1,50,0.75," the size is 10, so 4 characters from index 5 give
  // "0.75".
  const std::string hopper = rows.back().substr(5, rows.back().size() - 6);
  EXPECT_NEAR(std::stod(hopper), 0.75, 0.3) << rows.back();
  EXPECT_EQ(rows.back().back(), ',') << rows.back();
  std::ifstream log(Path("log.txt"));
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("--watch 'Only:active': no object at path 'Only' in scene 'sample'; its column stays empty"),
            std::string::npos)
      << text.str();
}

TEST_F(AppHeadlessRunTest, BadScenesAndWatchesFailBeforeRunningWithOneClearLine) {
  // The doubled comma stands on the third line of the file, which is why the expected message
  // carries ":3:".
  Write("syntax.json", "{\n  \"objects\": [\n    { \"name\": \"A\" ,, }\n  ]\n}\n");
  Write("type.json", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})");
  Write("field.json", R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "degreesPerSecond": "fast"}]}]})");
  Write("dangling.json", R"({"objects": [{"name": "A", "components": [{"type": "Blinker", "target": "Nowhere/Lamp"}]}]})");
  struct Case {
    std::string args;
    std::string expected;
  };
  const Case cases[] = {
      {"--scene " + Path("syntax.json"), "syntax.json:3:"},
      {"--scene " + Path("type.json"), "type.json: /objects/0/components/0/type: unknown component type 'NoSuchThing'"},
      {"--scene " + Path("field.json"), "field.json: /objects/0/components/0/degreesPerSecond: expected a vector"},
      {"--scene " + Path("dangling.json"), "dangling.json: /objects/0/components/0/target: no object at path 'Nowhere/Lamp'"},
      {"--scene no_such_scene", "no_such_scene.json: cannot open the file"},
      {"--scene sample --trace " + Path("t.csv") + " --watch Nobody:position.y", "no object at path 'Nobody'"},
      {"--scene sample --trace " + Path("t.csv") + " --watch Hopper:Hopper.nothing", "Hopper has no field 'nothing'"},
      {"--replay " + Path("missing.json"), "--replay: " + Path("missing.json") + ": cannot open the file"},
  };
  // The options that differ come last, after the shared ones. A case passes when the exit code is
  // 1, its message appears, and the "ran " of the summary line does not.
  for (const Case& c : cases) {
    const RunResult r = RunTumble("--headless --seconds 1 --data-dir " + Path("data") + " " + c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_EQ(r.output.find("ran "), std::string::npos) << "must not run: " << r.output;
  }
}

TEST_F(AppHeadlessRunTest, ARecordedRunReplaysIntoTheSameTraceAndAnUnwritableRecordingStopsTheStart) {
  const std::string watch = " --watch Hopper:position.y,Hopper:Hopper.flips";
  const RunResult recorded = RunTumble("--headless --scene sample --seconds 1.5 --data-dir " + Path("data") + " --record " +
                                       Path("r.json") + " --trace " + Path("a.csv") + watch);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
  // No --scene and no --seconds here: both come from the recording, and the summary proves it by
  // naming 'sample' and 1.50 s, which is 90 frames at 60 a second.
  const RunResult replayed =
      RunTumble("--headless --data-dir " + Path("data") + " --replay " + Path("r.json") + " --trace " + Path("b.csv") + watch);
  ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_NE(replayed.output.find("scene 'sample' ran 1.50 s replayed headless: 90 frames"), std::string::npos)
      << replayed.output;
  std::stringstream a, b;
  a << std::ifstream(Path("a.csv")).rdbuf();
  b << std::ifstream(Path("b.csv")).rdbuf();
  // Two empty or header-only files would also be equal, so the size is checked first.
  EXPECT_GT(a.str().size(), 1000u);
  EXPECT_EQ(a.str(), b.str());

  // The directory no/such is never created, so the recording cannot be opened for writing.
  const RunResult unwritable =
      RunTumble("--headless --scene sample --seconds 0.5 --data-dir " + Path("data") + " --record " + Path("no/such/r.json"));
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.output.find("--record: cannot write"), std::string::npos) << unwritable.output;
  EXPECT_EQ(unwritable.output.find("ran "), std::string::npos) << "must not run: " << unwritable.output;
}

TEST_F(AppHeadlessRunTest, TheLogFileHoldsTheRunsLogTexts) {
  const RunResult r = RunTumble("--headless --scene sample --seconds 1.5 --data-dir " + Path("data") + " --log " + Path("log.txt"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::ifstream in(Path("log.txt"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("sample: blinker has toggled 2 times"), std::string::npos) << text.str();
}

TEST_F(AppHeadlessRunTest, ProfilePrintsTheStageTimesOfEveryFrameAtTheEnd) {
  const RunResult r = RunTumble("--headless --scene sample --seconds 1 --profile --data-dir " + Path("data"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const size_t table = r.output.find("tumble: stage times over 60 frames\n");
  ASSERT_NE(table, std::string::npos) << r.output;
  // If the summary line were missing, find would return npos, the largest size_t, and this check
  // would fail as well.
  EXPECT_GT(table, r.output.find("tumble: scene 'sample' ran 1.00 s headless")) << "the table comes after the run";
  // Physics stages nest in the steps, which come before the frame's updates.
  const std::vector<std::string> rows = {"\nframe ", "\n  input ", "\n  physics steps ", "\n    FixedUpdate ",
                                         "\n    physics ", "\n    contacts ", "\n  Update ", "\n  untimed "};
  // Each search starts where the last row was found, so the rows must appear in this order. The
  // newline and the indentation are part of the text and tell "physics steps" from the deeper
  // "physics". A missing row leaves the position alone, so the later rows are still checked.
  size_t at = table;
  for (const std::string& row : rows) {
    const size_t found = r.output.find(row, at);
    EXPECT_NE(found, std::string::npos) << "no row '" << row.substr(1) << "' in order in\n" << r.output.substr(table);
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(RunTumble("--headless --scene sample --seconds 1 --data-dir " + Path("data")).output.find("stage times"),
            std::string::npos);
}

TEST_F(AppHeadlessRunTest, TheFlagAddressOptionReachesTheAdsController) {
  // A loopback port with nothing behind it: the request fails at once, naming the port.
  const std::string address = "http://127.0.0.1:9/flag";
  const RunResult r = RunTumble("--headless --scene ads_demo --seconds 0.5 --language ru --data-dir " + Path("data") +
                                " --log " + Path("log.txt") + " --flag-address " + address);
  // The failed request does not fail the run: the exit code stays 0 and the failure shows up in
  // the log.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::ifstream in(Path("log.txt"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("FAILED\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("127.0.0.1 port 9"), std::string::npos) << text.str();
}

}  // namespace
