/*
 * Loads small scenes from JSON and checks which language variant the label and panel components
 * show, what they log when a reference is missing, and how the searching label times its dots. The
 * language override has to be set before the components start, because they read it once. After
 * Load, Frame or Seconds lets them start, and the tests then read the label texts, active states
 * and captured log.
 */
#include <gtest/gtest.h>

#include <string>

#include "MenuFixture.h"
#include "menu/LocalLang.h"
#include "platform/ui/Text.h"

namespace tumble::test {
namespace {

// Empty begins with a placeholder text, so a label set to an empty variant can be told from one
// that was never touched.
const char* kLabels = R"(
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Title", "components": [{"type": "RectTransform"}, {"type": "Text"},
      {"type": "LocalLang", "RUS": "Играть", "ENG": "Play"}]},
    {"name": "Empty", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "placeholder"},
      {"type": "LocalLang", "RUS": "", "ENG": ""}]},
    {"name": "HowTo", "components": [{"type": "LocalLangScrollbar", "RUS_scrollbar": "Canvas/HowTo/Ru", "ENG_scrollbar": "Canvas/HowTo/En"}],
     "children": [{"name": "Ru"}, {"name": "En"}]},
    {"name": "Search", "components": [{"type": "RectTransform"}, {"type": "Text"},
      {"type": "OnlineSearchText", "RUS": "Поиск", "ENG": "Searching"}]}]})";

class MenuLabels : public MenuFixture {
 protected:
  std::string Shown(const std::string& path) { return Get<Text>(path).text; }
};

TEST_F(MenuLabels, RussianDevicesGetTheRussianVariantsAndEveryOtherTheEnglish) {
  struct Case {
    const char* language;
    bool russian;
  };
  // Of these codes "ru" alone selects Russian. Ukrainian, Belarusian and the unknown "xx" get
  // English.
  const Case cases[] = {{"ru", true}, {"uk", false}, {"be", false}, {"en", false}, {"xx", false}};
  for (const Case& c : cases) {
    Application::SetLanguageOverride(c.language);
    // Loaded afresh for each language, since components that have started do not follow a change
    // of the override.
    Load(kLabels);
    Frame();
    EXPECT_EQ(Shown("Canvas/Title"), c.russian ? "Играть" : "Play") << c.language;
    EXPECT_EQ(Shown("Canvas/Empty"), "") << c.language << ": an empty variant shows an empty label";
    EXPECT_EQ(Object("Canvas/HowTo/Ru").activeSelf(), c.russian) << c.language;
    EXPECT_EQ(Object("Canvas/HowTo/En").activeSelf(), !c.russian) << c.language;
    EXPECT_EQ(Shown("Canvas/Search"), c.russian ? "Поиск" : "Searching") << c.language;
    // Read once: a later change of language leaves the labels as they are.
    Application::SetLanguageOverride(c.russian ? "en" : "ru");
    Frame();
    EXPECT_EQ(Shown("Canvas/Title"), c.russian ? "Играть" : "Play") << c.language;
  }
}

TEST_F(MenuLabels, AMissingLabelOrPanelLogsOneLineAndTheRestStillWork) {
  Application::SetLanguageOverride("en");
  // NoText has no Text beside it and NoPanels lacks its Russian panel. Shown starts inactive, so a
  // component that carried on past the missing reference and switched it on would be noticed.
  Load(R"({"name": "NoText", "components": [{"type": "LocalLang", "RUS": "Да", "ENG": "Yes"}]},
          {"name": "NoPanels", "components": [{"type": "LocalLangScrollbar", "ENG_scrollbar": "Shown"}]},
          {"name": "Shown", "active": false},
          {"name": "Label", "components": [{"type": "Text"}, {"type": "LocalLang", "ENG": "Still here"}]})");
  Frame();
  // One error for each of the two broken components; Label, which has no RUS value, adds none.
  EXPECT_EQ(Debug::CountErrors(), 2u);
  EXPECT_TRUE(Debug::Contains("LocalLang on 'NoText' stopped in Start: 'text' is not set"));
  EXPECT_TRUE(Debug::Contains("LocalLangScrollbar on 'NoPanels' stopped in Start: 'RUS_scrollbar' is not set"));
  EXPECT_FALSE(Object("Shown").activeSelf()) << "the step after the failing one never ran";
  EXPECT_EQ(Shown("Label"), "Still here");
}

// The searching label, from its first activation: B, B., B.., B, B. every 0.3 s; switched off
// while it shows B.. and on again, it keeps B.. for 0.3 s and goes on with B.
TEST_F(MenuLabels, TheSearchingLabelStepsItsDotsEveryThirdOfASecondWhileActive) {
  Application::SetLanguageOverride("en");
  Load(kLabels);
  GameObject& search = Object("Canvas/Search");
  struct Sample {
    float at;  // seconds since the last (re)activation, mid-way between steps
    const char* shown;
  };
  // The times count from the activation, so each sample advances by the difference: 0.15 s, then
  // 0.30 s to reach 0.45. With steps 0.3 s apart, that leaves 0.15 s of margin on both sides. The
  // count restarts at 0 per call, so a call must directly follow the activation.
  const auto expectAlong = [&](std::initializer_list<Sample> samples, const char* what) {
    float now = 0.0f;
    for (const Sample& s : samples) {
      Seconds(s.at - now);
      now = s.at;
      EXPECT_EQ(Shown("Canvas/Search"), s.shown) << what << " at " << s.at << " s";
    }
  };
  expectAlong({{0.15f, "Searching"}, {0.45f, "Searching."}, {0.75f, "Searching.."}, {1.05f, "Searching"},
               {1.35f, "Searching."}, {1.65f, "Searching.."}},
              "from the first activation");
  search.SetActive(false);
  // Longer than three dot steps, yet the text must not move: the stepping stands still while the
  // object is inactive.
  Seconds(1.0f);
  EXPECT_EQ(Shown("Canvas/Search"), "Searching..") << "deactivation does not reset the label";
  search.SetActive(true);
  // In the first run the bare label followed the two dots; here one dot does, because the stepping
  // starts over while the old text is still showing.
  expectAlong({{0.15f, "Searching.."}, {0.45f, "Searching."}, {0.75f, "Searching.."}}, "after reactivation");
}

}  // namespace
}  // namespace tumble::test
