/*
 * Checks how controller data becomes an AnimatorController, from three sides. The game's own files
 * must load with the expected states and parameters in order. A valid base document, broken in one
 * place per case, must raise a FieldError naming the file, the JSON path and what was expected.
 * Files written to a temporary folder then show that a held controller is shared, and that a scene
 * load turns the same problems into a SceneLoadError which puts the scene's own path in front.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Scene.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/SceneLoadError.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The scene and the context end with this call, yet callers go on using the result, so a
// controller must not depend on either of them. The data is the JSON value of the field, normally
// a path relative to the assets folder.
std::shared_ptr<AnimatorController> FromScene(const Json& data, const std::string& assets) {
  Scene scene;
  LoadContext ctx(scene, assets);
  return AnimatorController::FromSceneData(data, ctx);
}

TEST(AnimatorControllerTest, TheGamesControllersLoad) {
  struct Case {
    const char* file;
    std::vector<std::string> states;
    std::vector<std::string> parameters;
  };
  const Case cases[] = {
      {"anim/character.json", {"Idle", "Run", "Jump"}, {"run", "jump"}},
      {"anim/menu_camera.json", {"Normal", "Shop"}, {"isShop", "isNormalState"}},
      {"anim/spin.json", {"Spin"}, {}},
  };
  for (const Case& c : cases) {
    // The two string literals join at compile time, so the macro has to expand to a quoted string.
    const auto controller = FromScene(c.file, TUMBLE_SOURCE_DIR "/assets");
    std::vector<std::string> states;
    for (const auto& s : controller->states) states.push_back(s.name);
    std::vector<std::string> parameters;
    for (const auto& p : controller->parameters) parameters.push_back(p.name);
    // Comparing whole vectors checks the order as well as the names.
    EXPECT_EQ(states, c.states) << c.file;
    EXPECT_EQ(parameters, c.parameters) << c.file;
    EXPECT_EQ(controller->SceneDataName(), c.file);
  }
}

// A valid controller that each case breaks in one place.
Json BaseController() {
  // One bool and one trigger, because the rules for defaults and "equals" differ between them. The
  // keys sit at 0, 0.5 and 1 s in a clip one second long and turn 45 degrees per step, so a single
  // changed number is enough to break the order, the length limit or the limit on a turn.
  return Json::parse(R"({
    "parameters": [{"name": "run", "type": "bool"}, {"name": "go", "type": "trigger"}],
    "states": [{"name": "A", "clip": "c"}, {"name": "B", "clip": "c", "loop": false}],
    "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "go"}]}],
    "clips": {"c": {"length": 1, "tracks": [
      {"path": "", "property": "localRotation", "keys": [[0, [0, 0, 0]], [0.5, [0, 45, 0]], [1, [0, 90, 0]]]}]}}
  })");
}

TEST(AnimatorControllerTest, MalformedFilesNameTheJsonPathAndWhatWasExpected) {
  // The untouched base has to parse; otherwise the cases below could fail on a fault of the base
  // and not on their own change.
  ASSERT_NO_THROW(AnimatorController::Parse(BaseController(), "anim/bad.json"));
  struct Case {
    const char* pointer;  // where the base is changed
    Json value;           // null removes the key
    const char* expected;
  };
  // Worked from the base keys: moving key 2 to 0.25 puts it before key 1 at 0.5, moving key 1 to 2
  // passes the length of 1.0, and turning key 1 to 180 makes a step of 180 degrees from key 0. The
  // expected text is matched as a part of the message, so a case may stop before the message does.
  const Case cases[] = {
      {"", Json::array(), "/: expected an animator controller object, got an array of 0"},
      {"/state", Json::array(), "/state: unknown key \"state\"; expected one of parameters, defaultState"},
      {"/clips", nullptr, "/: expected \"clips\""},
      {"/clips/c/length", 0, "/clips/c/length: expected a length in seconds, more than 0, got 0"},
      {"/clips/c/tracks/0/property", "position", "/clips/c/tracks/0/property: expected localPosition, localRotation or localScale, got \"position\""},
      {"/clips/c/tracks/0/path", 3, "/clips/c/tracks/0/path: expected a child path string"},
      {"/clips/c/tracks/0/keys", Json::array(), "/clips/c/tracks/0/keys: expected at least one keyframe"},
      {"/clips/c/tracks/0/keys/1/0", -1, "/clips/c/tracks/0/keys/1/0: expected a key time in seconds, 0 or more, got -1"},
      {"/clips/c/tracks/0/keys/2/0", 0.25, "/clips/c/tracks/0/keys/2/0: expected key times in ascending order"},
      {"/clips/c/tracks/0/keys/1/0", 2, "/clips/c/tracks/0/keys/1/0: expected a key time within the clip's length 1.0"},
      {"/clips/c/tracks/0/keys/1/1", Json::array({1, 2}), "/clips/c/tracks/0/keys/1/1: expected [x, y, z], got an array of 2"},
      {"/clips/c/tracks/0/keys/1/1/2", "z", "/clips/c/tracks/0/keys/1/1/2: expected a number, got \"z\""},
      {"/clips/c/tracks/0/keys/1", Json::array({1}), "/clips/c/tracks/0/keys/1: expected a keyframe [time, [x, y, z]]"},
      {"/clips/c/tracks/0/keys/1/1/1", 180, "/clips/c/tracks/0/keys/1/1: expected less than 180 degrees"},
      {"/parameters/0/type", "int", "/parameters/0/type: expected bool or trigger, got \"int\""},
      {"/parameters/1/name", "run", "/parameters/1/name: expected a new parameter name, \"run\" is taken"},
      {"/parameters/1/default", true, "/parameters/1/default: expected no default for a trigger"},
      {"/parameters/0/default", "yes", "/parameters/0/default: expected true or false, got \"yes\""},
      {"/states", Json::array(), "/states: expected at least one state"},
      {"/states/0/clip", "nope", "/states/0/clip: expected the name of a clip in /clips, got \"nope\""},
      {"/states/1/name", "A", "/states/1/name: expected a new state name, \"A\" is taken"},
      {"/states/0/speed", -1, "/states/0/speed: expected a speed of 0 or more, got -1"},
      {"/states/0/loop", 1, "/states/0/loop: expected true or false, got a number"},
      {"/defaultState", "Z", "/defaultState: expected the name of a state, got \"Z\""},
      {"/transitions/0/to", "Nowhere", "/transitions/0/to: expected a state name, got \"Nowhere\""},
      {"/transitions/0/to", "any", "/transitions/0/to: expected a state name, got \"any\""},
      {"/transitions/0/from", nullptr, "/transitions/0: expected \"from\""},
      {"/transitions/0/conditions/0/parameter", "jump", "/transitions/0/conditions/0/parameter: expected the name of a parameter in /parameters, got \"jump\""},
      {"/transitions/0/conditions/0/parameter", "run", "/transitions/0/conditions/0: expected \"equals\": true or false for the bool parameter \"run\""},
      {"/transitions/0/conditions/0/equals", true, "/transitions/0/conditions/0/equals: expected no \"equals\" for the trigger \"go\""},
      {"/transitions/0/conditions", Json::array(), "/transitions/0: expected \"conditions\" or an \"exitTime\""},
      {"/transitions/0/exitTime", -0.5, "/transitions/0/exitTime: expected an exit time of 0 or more"},
      {"/transitions/0/duration", "long", "/transitions/0/duration: expected a blend duration in seconds, 0 or more, got \"long\""},
      {"/transitions/0/toSelf", false, "/transitions/0/toSelf: expected \"toSelf\" only on a transition from \"any\""},
  };
  for (const Case& c : cases) {
    // A fresh copy per case, so that changes do not add up.
    Json doc = BaseController();
    const Json::json_pointer at(c.pointer);
    // A pointer cannot delete what it points at, so the key is erased from its parent. For
    // "/clips" the parent is the document itself.
    if (c.value.is_null()) {
      doc[at.parent_pointer()].erase(at.back());
    } else {
      // Assigning through a pointer also creates a member the base lacks, such as "/state" or
      // "/transitions/0/exitTime". The empty pointer replaces the whole document.
      doc[at] = c.value;
    }
    try {
      AnimatorController::Parse(doc, "anim/bad.json");
      // Reached when nothing was thrown. An exception other than FieldError is not caught here and
      // fails the test as well.
      ADD_FAILURE() << c.pointer << " = " << c.value.dump() << " parsed";
    } catch (const FieldError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("anim/bad.json: ") + c.expected), std::string::npos)
          << c.pointer << " = " << c.value.dump() << "\n  got: " << e.what();
    }
  }
}

class AnimatorControllerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene loader must know the "Animator" type before a test loads a scene that names it.
    RegisterAnimTypes();
    // The process id keeps test processes running side by side out of each other's folders.
    root = fs::temp_directory_path() / ("tumble_animctl_" + std::to_string(::getpid()));
    fs::create_directories(root / "anim");
    std::ofstream(root / "anim/ok.json") << BaseController().dump();
    std::ofstream(root / "anim/broken.json") << "{\n  \"states\": [\n}";
    // Valid JSON that is a bad controller, so it gets through reading and fails in the
    // controller's own checks.
    std::ofstream(root / "anim/wrong.json") << R"({"states": [], "clips": {}})";
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
};

TEST_F(AnimatorControllerFileTest, OneFileLoadsOnceWhileHeld) {
  const auto first = FromScene("anim/ok.json", root.string());
  // The file is now unreadable as JSON, so a second load can succeed only by returning the object
  // that first still holds. Dropping first before this point would take away what the test relies
  // on.
  std::ofstream(root / "anim/ok.json") << "not json";
  EXPECT_EQ(FromScene("anim/ok.json", root.string()).get(), first.get());
}

TEST_F(AnimatorControllerFileTest, SceneWithABadControllerFailsNamingFieldAndProblem) {
  struct Case {
    const char* controller;
    const char* expected;
  };
  // Each controller value is raw JSON spliced into the scene text, so strings carry their own
  // quotes and 7 is a number. The broken file appears twice, once for the opening of the message
  // and once for the position in the file.
  const Case cases[] = {
      {R"("anim/missing.json")", "expected an animation file at anim/missing.json, found none"},
      {R"("anim/broken.json")", "cannot read the animation file anim/broken.json: "},
      {R"("anim/broken.json")", "broken.json:3:1: syntax error"},
      {R"("anim/wrong.json")", "anim/wrong.json: /states: expected at least one state"},
      {R"("../anim/ok.json")", "got one with '..'"},
      {R"(7)", "expected an animation file path"},
  };
  SceneLoader loader(root.string());
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "controller": )") +
                             c.controller + "}]}]}";
    try {
      loader.LoadText(text, "scene.json");
      ADD_FAILURE() << c.controller << " loaded";
    } catch (const SceneLoadError& e) {
      const std::string what = e.what();
      // Two separate checks: where in the scene the bad field stands, then what was wrong with it.
      EXPECT_NE(what.find("scene.json: /objects/0/components/0/controller: "), std::string::npos) << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace tumble
