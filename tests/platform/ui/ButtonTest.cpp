#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIFixture.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace tumble {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// What bound buttons call: an int, a bool and a plain operation.
class Tally : public Component {
 public:
  int total = 0;
  bool armed = false;
  int pings = 0;

  void Add(int n) { total += n; }
  void SetArmed(bool value) { armed = value; }
  void Ping() { ++pings; }

  static void Reflect(TypeBuilder<Tally>& t) {
    t.State("total", &Tally::total).Operation("Add", &Tally::Add).Operation("SetArmed", &Tally::SetArmed).Operation("Ping", &Tally::Ping);
  }
};

std::string BoundButton(const std::string& name, float x, const std::string& binding, const std::string& extra = "",
                        const std::string& children = "") {
  return Box(name, x, 0, 100, 100, R"({"type": "Image", "color": [0.2, 0.4, 0.8, 1]}, {"type": "Button")" + extra +
                                         R"(, "onClick": {"target": "Canvas/Tally", "component": "Tally", )" + binding + "}}",
             children);
}

class UIButton : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    TypeRegistry::Instance().Register<Tally>("Tally");
  }
  static std::string TallyObject() { return R"({"name": "Tally", "components": [{"type": "Tally"}]})"; }
};

TEST_F(UIButton, AClickCallsTheBoundOperationByNameWithItsArgument) {
  Load(CanvasWith(TallyObject() + ", " + BoundButton("AddThree", 0, R"("operation": "Add", "argument": 3)") + ", " +
                  BoundButton("Arm", 200, R"("operation": "SetArmed", "argument": true)") + ", " +
                  BoundButton("Disarm", 400, R"("operation": "SetArmed", "argument": false)") + ", " +
                  BoundButton("Ping", 600, R"("operation": "Ping")")));
  auto* tally = Get<Tally>("Canvas/Tally");
  Tap(50, 50);
  Tap(50, 50);
  EXPECT_EQ(tally->total, 6);
  Tap(250, 50);
  EXPECT_TRUE(tally->armed);
  Tap(450, 50);
  EXPECT_FALSE(tally->armed);
  Tap(650, 50);
  EXPECT_EQ(tally->pings, 1);
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(UIButton, ABadBindingIsALoadErrorNamingFilePathAndWhatWasExpected) {
  struct Case {
    std::string binding;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"("operation": "Substract", "argument": 1)", "Tally has no operation 'Substract'"},
      {R"("operation": "Add", "argument": true)", "'Add' takes an int argument"},
      {R"("operation": "Add")", "'Add' takes an int argument"},
      {R"("operation": "SetArmed", "argument": 1.5)", "expected the binding's argument to be an integer or a bool"},
  };
  for (const Case& c : cases) {
    const std::string error = LoadError(CanvasWith(TallyObject() + ", " + BoundButton("Ok", 0, c.binding)));
    EXPECT_THAT(error, StartsWith("ui_test.json: /objects/0/children/1/components/2/onClick: ")) << c.binding;
    EXPECT_THAT(error, HasSubstr(c.expected)) << c.binding;
  }
  EXPECT_THAT(LoadError(CanvasWith(BoundButton("Ok", 0, R"("operation": "Add", "argument": 1)"))),
              HasSubstr("no object at path 'Canvas/Tally'"));
}

TEST_F(UIButton, ATargetGoneByClickTimeLogsOneErrorPerClick) {
  Load(CanvasWith(TallyObject() + ", " + BoundButton("AddThree", 0, R"("operation": "Add", "argument": 3)")));
  Component::Destroy(scene().Find("Canvas/Tally"));
  Frame();
  Tap(50, 50);
  EXPECT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("binding to 'Add': the target component is missing or destroyed"));
}

TEST_F(UIButton, HeldItShowsThePressedTintAndWhenNotInteractableItDoesNothing) {
  // The face and label under the button darken with it.
  const std::string face = Box("Face", 0, 0, 100, 90, R"({"type": "Image", "color": [0.4, 0.8, 0.2, 1], "raycastTarget": false})");
  Load(CanvasWith(TallyObject() + ", " +
                  BoundButton("AddThree", 0, R"("operation": "Add", "argument": 3)", R"(, "pressedTint": [0.5, 0.5, 0.5, 1])", face) +
                  ", " + BoundButton("Off", 200, R"("operation": "Add", "argument": 3)", R"(, "interactable": false)")));
  auto* image = Get<Image>("Canvas/AddThree");
  auto* faceImage = Get<Image>("Canvas/AddThree/Face");
  Down(50, 50);
  Frame();
  EXPECT_EQ(image->drawColor(), Color(0.1f, 0.2f, 0.4f, 1.0f));
  EXPECT_EQ(faceImage->drawColor(), Color(0.2f, 0.4f, 0.1f, 1.0f));
  EXPECT_EQ(image->color, Color(0.2f, 0.4f, 0.8f, 1.0f)) << "the colour scene data set stays";
  Up(50, 50);
  Frame();
  EXPECT_EQ(image->drawColor(), image->color);
  EXPECT_EQ(faceImage->drawColor(), faceImage->color);

  Down(250, 50);
  Frame();
  EXPECT_EQ(Get<Image>("Canvas/Off")->drawColor(), Get<Image>("Canvas/Off")->color);
  Up(250, 50);
  Frame();
  EXPECT_EQ(Get<Tally>("Canvas/Tally")->total, 3);
}

TEST_F(UIButton, AListOfBindingsRunsInOrderAndMaySwitchObjectsOnAndOff) {
  // Hides its own screen, shows the next, then counts: the order is observable because
  // the Tally reads the flags when it is called.
  Load(CanvasWith(TallyObject() + ", " + Box("Next", 0, 200, 10, 10, "") + ", " +
                  Box("Screen", 0, 0, 300, 300, "",
                      Box("Go", 0, 0, 100, 100, R"({"type": "Image"}, {"type": "Button", "onClick": [
                        {"target": "Canvas/Screen", "component": "GameObject", "operation": "SetActive", "argument": false},
                        {"target": "Canvas/Next", "component": "GameObject", "operation": "SetActive", "argument": true},
                        {"target": "Canvas/Tally", "component": "Tally", "operation": "Add", "argument": 2}]})"))));
  GameObject* screen = scene().Find("Canvas/Screen");
  GameObject* next = scene().Find("Canvas/Next");
  next->SetActive(false);
  Tap(50, 50);
  EXPECT_FALSE(screen->activeSelf());
  EXPECT_TRUE(next->activeSelf());
  EXPECT_EQ(Get<Tally>("Canvas/Tally")->total, 2) << "the click on a button that hid itself still ran every binding";
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(UIButton, AnObjectBindingTakesOnlySetActiveWithABool) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("component": "GameObject", "operation": "Destroy", "argument": true)", "GameObject has no operation 'Destroy'"},
      {R"("component": "GameObject", "operation": "SetActive", "argument": 1)", "'SetActive' takes a bool argument"},
      {R"("component": "GameObject", "operation": "SetActive")", "'SetActive' takes a bool argument"},
  };
  for (const auto& [binding, expected] : cases) {
    const std::string error = LoadError(CanvasWith(
        TallyObject() + ", " +
        Box("Ok", 0, 0, 100, 100, R"({"type": "Image"}, {"type": "Button", "onClick": [{"target": "Canvas/Tally", )" + binding + "}]}")));
    EXPECT_THAT(error, StartsWith("ui_test.json: /objects/0/children/1/components/2/onClick")) << binding;
    EXPECT_THAT(error, HasSubstr(expected)) << binding;
  }
}

TEST_F(UIButton, AScriptedClickPressesTheCentreOfItsObjectAsAFingerWould) {
  Load(CanvasWith(TallyObject() + ", " + BoundButton("Add", 0, R"("operation": "Add", "argument": 1)") + ", " +
                  BoundButton("Covered", 300, R"("operation": "Add", "argument": 10)") + ", " +
                  Box("Cover", 280, 0, 200, 200, R"({"type": "Image", "color": [0, 0, 0, 0.5]})")));
  Input::System().QueueClick("Canvas/Add");
  Frame();
  EXPECT_EQ(Get<Tally>("Canvas/Tally")->total, 1);
  Input::System().QueueClick("Canvas/Covered");
  Frame();
  EXPECT_EQ(Get<Tally>("Canvas/Tally")->total, 1) << "the cover over it took the press";
  EXPECT_EQ(Debug::CountErrors(), 0u);

  scene().Find("Canvas/Add")->SetActive(false);
  Input::System().QueueClick("Canvas/Add");
  Input::System().QueueClick("Canvas/Nowhere");
  Frame();
  EXPECT_EQ(Get<Tally>("Canvas/Tally")->total, 1);
  EXPECT_EQ(Debug::CountErrors(), 2u);
  EXPECT_TRUE(Debug::Contains("scripted click: 'Canvas/Nowhere' is not an active UI object of scene"));
}

}  // namespace
}  // namespace tumble
