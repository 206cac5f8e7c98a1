/*
 * Checks which UI element receives each pointer event, and in what order, by feeding taps, moves
 * and lifts to loaded scenes. PointerProbe implements the handler interfaces and appends what it
 * hears to the global gReceived, which the tests compare with the expected sequence. Down, Move
 * and Up supply input, and the tests run Frame before they look at the result. Other tests observe
 * real components instead, such as a button's pressed state, a click counter or a dragged panel's
 * position. The log is shared by all probes, so it has to be cleared between the steps of a test
 * that compares the whole list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIFixture.h"
#include "app/Registration.h"
#include "platform/core/Ref.h"
#include "platform/input/InputScript.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClickCounter.h"
#include "platform/ui/IBeginDragHandler.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IEndDragHandler.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tumble {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One handler call as the probe saw it. The defaulted comparison covers every member and compares
// floats by the members' own equality, so the tests use whole-number coordinates, which floats
// hold exactly.
struct Received {
  std::string object;
  std::string what;
  int pointer = 0;
  Vector2 position;
  Vector2 delta;
  bool operator==(const Received&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a mismatch, so it must stay in
// the same namespace as Received.
void PrintTo(const Received& r, std::ostream* os) {
  *os << r.object << " " << r.what << " #" << r.pointer << " at (" << r.position.x << ", " << r.position.y << ") delta ("
      << r.delta.x << ", " << r.delta.y << ")";
}

// Global because the scene loader creates the probes, which leaves no place to hand them a log. It
// outlives each scene, so SetUp empties it.
std::vector<Received> gReceived;

// Takes every pointer event and notes it; with failOnDown set, its press handler uses a
// reference that scene data left unset.
class PointerProbe : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  bool failOnDown = false;
  Ref<GameObject> partner;

  void Note(const char* what, const PointerEventData& e) {
    gReceived.push_back({gameObject().name, what, e.pointerId, e.position, e.delta});
  }
  void OnPointerDown(const PointerEventData& e) override {
    // Runs before Note, so a press that fails here leaves no "down" in the log. That absence is
    // what the missing reference test relies on.
    if (failOnDown) partner->SetActive(true);
    Note("down", e);
  }
  void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(const PointerEventData& e) override { Note("click", e); }
  void OnBeginDrag(const PointerEventData& e) override { Note("begin", e); }
  void OnDrag(const PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(const PointerEventData& e) override { Note("end", e); }

  // Makes both fields settable from scene JSON under these names; "partner" is also the name that
  // the logged error quotes.
  static void Reflect(TypeBuilder<PointerProbe>& t) { t.Field("failOnDown", &PointerProbe::failOnDown).Field("partner", &PointerProbe::partner); }
};

constexpr const char* kProbe = R"({"type": "PointerProbe"})";
constexpr const char* kImage = R"({"type": "Image"})";

class UIPointerRouting : public UIFixture {
 protected:
  // The base set-up goes first; the probe's type has to be registered before any scene that names
  // it is loaded.
  void SetUp() override {
    UIFixture::SetUp();
    TypeRegistry::Instance().Register<PointerProbe>("PointerProbe");
    gReceived.clear();
  }

  // Who got the press of a tap at the point.
  std::vector<std::string> PressedAt(float x, float y) {
    gReceived.clear();
    Tap(x, y);
    std::vector<std::string> out;
    for (const Received& r : gReceived) {
      if (r.what == "down") out.push_back(r.object);
    }
    return out;
  }
};

TEST_F(UIPointerRouting, APressGoesToTheTopmostRaycastTargetUnderThePointer) {
  // Back spans 0 to 400 on both axes and lies below Front in every row, so it shows whether a
  // press fell through.
  const std::string back = Box("Back", 0, 0, 400, 400, std::string(kImage) + ", " + kProbe);
  struct Case {
    const char* what;
    std::string front;
    float x, y;
    std::vector<std::string> expected;
  };
  // A child's box is placed relative to its parent: Label at 10, 10 inside Front covers 110 to
  // 160, so 120, 120 hits the label first. The inactive row presses at 640, 360, which is outside
  // Back, hence nobody is expected there.
  const std::vector<Case> cases = {
      {"the later sibling is on top", Box("Front", 100, 100, 200, 200, std::string(kImage) + ", " + kProbe), 150, 150, {"Front"}},
      {"outside the top one, the one below", Box("Front", 100, 100, 200, 200, std::string(kImage) + ", " + kProbe), 50, 50, {"Back"}},
      {"outside everything, nobody", Box("Front", 100, 100, 200, 200, std::string(kImage) + ", " + kProbe), 600, 600, {}},
      {"a graphic that is no raycast target lets the press through",
       Box("Front", 100, 100, 200, 200, R"({"type": "Image", "raycastTarget": false}, )" + std::string(kProbe)), 150, 150, {"Back"}},
      {"a raycast target without a handler still stops it", Box("Front", 100, 100, 200, 200, kImage), 150, 150, {}},
      {"a child without a handler passes it up to its parent",
       Box("Front", 100, 100, 200, 200, std::string(kImage) + ", " + kProbe, Box("Label", 10, 10, 50, 50, R"({"type": "Text", "text": "x"})")),
       120, 120, {"Front"}},
      {"an inactive element takes nothing",
       R"({"name": "Front", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "PointerProbe"}]})", 640, 360,
       {}},
      {"a disabled graphic takes nothing",
       Box("Front", 100, 100, 200, 200, R"({"type": "Image", "enabled": false}, )" + std::string(kProbe)), 150, 150, {"Back"}},
  };
  for (const Case& c : cases) {
    Load(CanvasWith(back + ", " + c.front));
    EXPECT_EQ(PressedAt(c.x, c.y), c.expected) << c.what;
  }
}

TEST_F(UIPointerRouting, ACanvasWithAHigherSortOrderIsOnTopWhereverItIsInTheFile) {
  // Hud is listed first, so by file order alone World would be on top; only the sort order of 5
  // against 0 can put HudPanel there.
  Load(R"({"name": "Hud", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [)" +
       Box("HudPanel", 0, 0, 300, 300, std::string(kImage) + ", " + kProbe) + "]}, " +
       R"({"name": "World", "components": [{"type": "Canvas", "sortOrder": 0}], "children": [)" +
       Box("WorldPanel", 0, 0, 300, 300, std::string(kImage) + ", " + kProbe) + "]}");
  EXPECT_EQ(PressedAt(100, 100), std::vector<std::string>{"HudPanel"});
  // Changed on the live canvas: -1 is now below World's 0, and the next tap must already see the
  // new order.
  Get<Canvas>("Hud")->sortOrder = -1;
  EXPECT_EQ(PressedAt(100, 100), std::vector<std::string>{"WorldPanel"});
}

TEST_F(UIPointerRouting, ADragBeginsPastTheThresholdCarriesItsDeltasAndNeverClicks) {
  Load(CanvasWith(Box("Pad", 0, 0, 400, 400, std::string(kImage) + ", " + kProbe)));
  Down(100, 100);
  Move(102, 101);  // within the threshold: still a press
  Frame();
  EXPECT_THAT(gReceived, ElementsAre(Received{"Pad", "down", 0, {100, 100}, {0, 0}}));

  gReceived.clear();
  Move(106, 104);
  Move(126, 104);
  Frame();
  Frame();  // a frame without movement sends nothing
  Up(127, 105);
  Frame();
  // Deltas run from the pointer's previous position, not from the press: 106 - 102 = 4 and 104 -
  // 101 = 3. The move that crosses the threshold sends both a begin and a first drag with the same
  // data. Both moves of the one frame arrive separately, and the final step of 1, 1 comes with the
  // up and the end, not as another drag.
  EXPECT_THAT(gReceived, ElementsAre(Received{"Pad", "begin", 0, {106, 104}, {4, 3}}, Received{"Pad", "drag", 0, {106, 104}, {4, 3}},
                                     Received{"Pad", "drag", 0, {126, 104}, {20, 0}}, Received{"Pad", "up", 0, {127, 105}, {1, 1}},
                                     Received{"Pad", "end", 0, {127, 105}, {1, 1}}))
      << "the element that dragged also clicks, but a drag is no click";

  // A press that stays within the threshold is still a tap.
  gReceived.clear();
  // The pointer strays by 3 and 2 pixels, about 3.6 in all, while the drag above began at about
  // 7.2 from its press. The up repeats the last position, so its delta is zero.
  Down(200, 200);
  Move(203, 202);
  Up(203, 202);
  Frame();
  EXPECT_THAT(gReceived, ElementsAre(Received{"Pad", "down", 0, {200, 200}, {0, 0}}, Received{"Pad", "up", 0, {203, 202}, {0, 0}},
                                     Received{"Pad", "click", 0, {203, 202}, {0, 0}}));
}

TEST_F(UIPointerRouting, ADragGoesToTheNearestAncestorThatDragsAndCancelsTheChildsClick) {
  // The button sits at 50, 50 inside the panel at 100, 100, so it covers 150 to 250 across and 150
  // to 210 down, and a press at 180, 180 lands on it.
  Load(CanvasWith(R"({"name": "Counter", "components": [{"type": "RectTransform"}, {"type": "Text"},
                       {"type": "ClickCounter", "label": "Canvas/Counter"}]}, )" +
                  Box("Panel", 100, 100, 400, 300, R"({"type": "Image"}, {"type": "Draggable"})",
                      Box("Ok", 50, 50, 100, 60, R"({"type": "Image"}, {"type": "Button", "onClick":
                        {"target": "Canvas/Counter", "component": "ClickCounter", "operation": "Increment", "argument": 1}})"))));
  auto* counter = Get<ClickCounter>("Canvas/Counter");
  auto* button = Get<Button>("Canvas/Panel/Ok");
  auto* panel = Get<RectTransform>("Canvas/Panel");

  Tap(180, 180);
  EXPECT_EQ(counter->count, 1) << "a tap on the button clicks it";

  Down(180, 180);
  Frame();
  EXPECT_TRUE(button->pressed());
  // A step of 40, 10 is past the threshold. The button does not handle drags, so its parent panel
  // does, which moves from 100, 100 to 140, 110 and takes the button along under the pointer.
  Move(220, 190);
  Frame();
  EXPECT_FALSE(button->pressed()) << "the panel took the pointer for its drag";
  EXPECT_EQ(panel->anchoredPosition, Vector2(140, 110));
  Up(220, 190);
  Frame();
  EXPECT_EQ(counter->count, 1) << "no click after the panel was dragged, though the pointer is over the button";

  // On a canvas scaled twice, screen pixels are half as many canvas units.
  SetScreen(2560, 1440);
  // At scale 2 the panel covers 280 to 1080 by 220 to 820 pixels and the button ends at 440 down,
  // so this press is on the bare panel. The move of 40, 20 pixels is 20, 10 units.
  Down(500, 500);
  Move(540, 520);
  Up(540, 520);
  Frame();
  EXPECT_EQ(panel->anchoredPosition, Vector2(160, 120));
}

TEST_F(UIPointerRouting, AClickNeedsTheUpOverTheElementThatWasPressed) {
  Load(CanvasWith(Box("A", 0, 0, 100, 100, std::string(kImage) + ", " + kProbe) + ", " +
                  Box("B", 200, 0, 100, 100, std::string(kImage) + ", " + kProbe)));
  Down(50, 50);
  // No Move comes before the lift, so the jump of 200 appears only as the up's delta and no drag
  // begins.
  Up(250, 50);
  Frame();
  EXPECT_THAT(gReceived, ElementsAre(Received{"A", "down", 0, {50, 50}, {0, 0}}, Received{"A", "up", 0, {250, 50}, {200, 0}}))
      << "the press's element hears the up wherever it happens, and nobody clicks";
}

TEST_F(UIPointerRouting, GameCodeCanTellAPressOnTheUIFromOneOnTheWorld) {
  Load(CanvasWith(Box("Panel", 0, 0, 100, 100, kImage)));
  const UISystem& ui = scene().System<UISystem>();
  Down(50, 50, 1);
  Down(700, 500, 2);
  // The presses are looked at during the frame, so the queries come after it. The panel has an
  // Image but no handler, and that alone counts as UI.
  Frame();
  EXPECT_TRUE(ui.IsPointerOverUI(1)) << "even on a graphic without handlers";
  EXPECT_FALSE(ui.IsPointerOverUI(2));
  Up(50, 50, 1);
  Frame();
  EXPECT_FALSE(ui.IsPointerOverUI(1)) << "lifted";
}

TEST_F(UIPointerRouting, EachPointerKeepsItsOwnPressAndDrag) {
  Load(CanvasWith(Box("Pad", 0, 0, 400, 400, std::string(kImage) + ", " + kProbe) + ", " +
                  Box("Key", 800, 0, 100, 100, std::string(kImage) + ", " + kProbe)));
  Down(100, 100, 1);
  Move(120, 100, 1);
  Down(850, 50, 2);
  Move(140, 100, 1);
  Up(850, 50, 2);
  Up(140, 100, 1);
  Frame();
  // The events keep the order of the input even within one frame. Each delta is measured against
  // the same pointer's last position: pointer 1 goes from 120 to 140, untouched by pointer 2 at
  // 850 in between. Key clicks because its own pointer never dragged.
  EXPECT_THAT(gReceived, ElementsAre(Received{"Pad", "down", 1, {100, 100}, {0, 0}}, Received{"Pad", "begin", 1, {120, 100}, {20, 0}},
                                     Received{"Pad", "drag", 1, {120, 100}, {20, 0}}, Received{"Key", "down", 2, {850, 50}, {0, 0}},
                                     Received{"Pad", "drag", 1, {140, 100}, {20, 0}}, Received{"Key", "up", 2, {850, 50}, {0, 0}},
                                     Received{"Key", "click", 2, {850, 50}, {0, 0}}, Received{"Pad", "up", 1, {140, 100}, {0, 0}},
                                     Received{"Pad", "end", 1, {140, 100}, {0, 0}}));
}

TEST_F(UIPointerRouting, AHandlerWithAMissingReferenceLogsOneLineAndRoutingGoesOn) {
  Load(CanvasWith(Box("Broken", 0, 0, 100, 100, R"({"type": "Image"}, {"type": "PointerProbe", "failOnDown": true})") + ", " +
                  Box("Fine", 200, 0, 100, 100, std::string(kImage) + ", " + kProbe)));
  Down(50, 50, 1);
  Down(250, 50, 2);
  Frame();
  // Exactly one error is expected, so the failed handler is reported once; pointer 2, handled in
  // the same frame, must still reach Fine.
  ASSERT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("PointerProbe on 'Canvas/Broken' stopped in OnPointerDown: 'partner' is not set"));
  EXPECT_THAT(gReceived, ElementsAre(Received{"Fine", "down", 2, {250, 50}, {0, 0}}));
  Up(50, 50, 1);
  Frame();
  // The extra parentheses keep the macro from splitting the braces at their commas. The press
  // stays assigned to Broken although its down handler failed, so lifting over it still clicks.
  EXPECT_THAT(gReceived.back(), (Received{"Broken", "click", 1, {50, 50}, {0, 0}})) << "the broken press still ends";
}

TEST_F(UIPointerRouting, ScriptedPointersWorkTheDemoSceneHeadless) {
  RegisterAllTypes();
  runner = std::make_unique<SceneRunner>(Loader().Load("ui_demo"));
  // The +1 button is 120 x 56 at 100, -15 from the centre of a 1280 x 720 screen.
  InputScript script = InputScript::Parse(R"([
    {"t": 0.10, "pointer": "down", "x": 740, "y": 345}, {"t": 0.15, "pointer": "up"},
    {"t": 0.20, "pointer": "down", "x": 745, "y": 350}, {"t": 0.25, "pointer": "up"}])", "taps.json", Input::System().map());
  for (int frame = 0; frame < 30; ++frame) {
    // Apply comes before Frame so that input due at this time is handled in the same frame. The 30
    // frames must reach past the last script entry at 0.25 seconds.
    script.Apply(frame * kDt);
    Frame();
  }
  // Two down and up pairs, at 740, 345 and 745, 350, both fall on the button and add one each; the
  // label must show the same count.
  EXPECT_EQ(Get<ClickCounter>("Canvas/Counter")->count, 2);
  EXPECT_EQ(Get<Text>("Canvas/Counter")->text, "Нажатий / clicks: 2");
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

}  // namespace
}  // namespace tumble
