/*
 * Checks how input maps are read: the real asset must hold exactly the expected axes, and broken
 * text must fail with a message that gives the file, the place and what was expected. Most tests
 * call InputMap directly, through Parse for text and LoadFile for files, and share no state. The
 * reload test goes through Input::LoadMap instead, so it uses the fixture, whose SetUp has already
 * installed the real map that a failed load must not replace.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "InputFixture.h"
#include "platform/input/InputLoadError.h"
#include "platform/input/InputMap.h"

namespace tumble {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Turns a parse failure into its message so the table test can match on text. When nothing is
// thrown it returns a sentence that does not start with "broken.json", so input that wrongly loads
// fails the caller's first check.
std::string LoadError(const std::string& text) {
  try {
    InputMap::Parse(text, "broken.json");
  } catch (const InputLoadError& e) {
    return e.what();
  }
  return "(loaded without an error)";
}

TEST(InputMapAsset, HasTheGameAxesWithTheirRates) {
  const InputMap map = InputMap::LoadFile(std::string(TUMBLE_SOURCE_DIR) + "/assets/input.json");
  struct Expected {
    const char* name;
    float sensitivity;
    float gravity;
    bool snap;
    InputAxis::MouseMotion motion;
  };
  const std::vector<Expected> expected = {
      {"Horizontal", 3, 3, true, InputAxis::MouseMotion::None},
      {"Vertical", 3, 3, true, InputAxis::MouseMotion::None},
      {"Jump", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"Fire1", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"Fire2", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"q", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"e", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"Cancel", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"Reset", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"SlowMotion", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"SwitchCamera", 1000, 1000, false, InputAxis::MouseMotion::None},
      {"Mouse X", 0.1f, 0, false, InputAxis::MouseMotion::X},
      {"Mouse Y", 0.1f, 0, false, InputAxis::MouseMotion::Y},
  };
  // The equal count, together with finding each distinct name below, also catches an axis added to
  // the asset but not to this table.
  ASSERT_EQ(map.axes().size(), expected.size());
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const InputAxis* axis = map.Find(e.name);
    ASSERT_NE(axis, nullptr);
    EXPECT_FLOAT_EQ(axis->sensitivity, e.sensitivity);
    // Gravity is not compared for mouse motion axes, so the 0 in their table rows is only a
    // filler.
    if (!axis->IsMouseMotion()) {
      EXPECT_FLOAT_EQ(axis->gravity, e.gravity);
    }
    EXPECT_EQ(axis->snap, e.snap);
    EXPECT_EQ(axis->mouseMotion, e.motion);
  }
  // These lookups can be dereferenced because the loop's ASSERT_NE ends the test if Fire1 or Fire2
  // is absent.
  EXPECT_EQ(map.Find("Fire1")->mouseButton, SDL_BUTTON_LEFT);
  EXPECT_EQ(map.Find("Fire2")->mouseButton, SDL_BUTTON_RIGHT);
  EXPECT_EQ(map.Find("vertical"), nullptr) << "names are case-sensitive, like game code's string literals";
}

TEST(InputMapErrors, EachBrokenFileNamesFilePathAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* where;
    const char* expected;
  };
  // The place is a JSON path with indexes counted from 0, so /axes/1/name is the name of the
  // second axis. The last case is not valid JSON and has no such path. It is placed by line
  // instead: its stray comma is on the second line, which gives broken.json:2:.
  const std::vector<Case> cases = {
      {R"([1, 2])", "broken.json: /: expected", "an object"},
      {R"({})", "/axes: expected", "missing"},
      {R"({"axes": {"name": "Jump"}})", "/axes: expected", "an array of axes"},
      {R"({"axes": [], "axis": []})", "/axis: expected", "only \"axes\""},
      {R"({"axes": ["Jump"]})", "/axes/0: expected", "an axis object"},
      {R"({"axes": [{"positive": ["Space"]}]})", "/axes/0/name: expected", "non-empty string"},
      {R"({"axes": [{"name": ""}]})", "/axes/0/name: expected", "non-empty string"},
      {R"({"axes": [{"name": "Jump"}, {"name": "Jump"}]})", "/axes/1/name: expected", "\"Jump\" repeats"},
      {R"({"axes": [{"name": "Jump", "positive": "Space"}]})", "/axes/0/positive: expected",
       "an array of SDL key names"},
      {R"({"axes": [{"name": "Jump", "positive": ["Space", 32]}]})", "/axes/0/positive/1: expected", "an SDL key name"},
      {R"({"axes": [{"name": "H", "negative": ["A", "Lft"]}]})", "/axes/0/negative/1: expected", "(got \"Lft\")"},
      {R"({"axes": [{"name": "F", "mouseButton": "back"}]})", "/axes/0/mouseButton: expected", "\"left\", \"middle\""},
      {R"({"axes": [{"name": "F", "mouseButton": 1}]})", "/axes/0/mouseButton: expected", "a mouse button"},
      {R"({"axes": [{"name": "M", "mouseMotion": "z"}]})", "/axes/0/mouseMotion: expected", "\"x\" or \"y\""},
      {R"({"axes": [{"name": "M", "positive": ["A"], "mouseMotion": "x"}]})", "/axes/0/mouseMotion: expected",
       "no keys or mouse button"},
      {R"({"axes": [{"name": "H", "sensitivity": -1}]})", "/axes/0/sensitivity: expected", "a number >= 0"},
      {R"({"axes": [{"name": "H", "gravity": "fast"}]})", "/axes/0/gravity: expected", "a number >= 0"},
      {R"({"axes": [{"name": "H", "deadZone": 1}]})", "/axes/0/deadZone: expected", "from 0 to below 1"},
      {R"({"axes": [{"name": "H", "snap": 1}]})", "/axes/0/snap: expected", "true or false"},
      {R"({"axes": [{"name": "H", "sensitivty": 3}]})", "/axes/0/sensitivty: expected",
       "\"sensitivty\" is not a field"},
      {"{\"axes\": [\n  {\"name\": \"H\",}\n]}", "broken.json:2:", "syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string message = LoadError(c.text);
    EXPECT_THAT(message, StartsWith("broken.json"));
    EXPECT_THAT(message, HasSubstr(c.where));
    EXPECT_THAT(message, HasSubstr(c.expected));
  }
}

TEST(InputMapErrors, MissingFileIsNamed) {
  const std::string path = std::string(TUMBLE_BINARY_DIR) + "/no-such-input.json";
  try {
    InputMap::LoadFile(path);
    // FAIL does not throw, it records the failure and returns, so the handler below cannot swallow
    // it.
    FAIL() << "loaded a file that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr(path));
    EXPECT_THAT(e.what(), HasSubstr("cannot open"));
  }
}

class InputMapReload : public InputFixture {};

TEST_F(InputMapReload, BadFileLeavesTheCurrentMapInPlace) {
  const std::string path = std::string(TUMBLE_BINARY_DIR) + "/broken-input.json";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded. Its text is a valid map followed by a stray word, so a loader that installed the map
  // before reaching the end of the text would be caught.
  std::ofstream(path) << R"({"axes": [{"name": "Only"}]} trailing)";
  EXPECT_THROW(Input::LoadMap(path), InputLoadError);
  std::remove(path.c_str());
  // Vertical exists in the real map but not in the broken file, whose one axis is "Only". Reading
  // back 1 after an update therefore shows that the earlier map is still in use.
  Input::SetVirtualAxis("Vertical", 1.0f);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
  // The failure is reported by the exception alone, with no error added to the log that SetUp
  // cleared.
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

}  // namespace
}  // namespace tumble
