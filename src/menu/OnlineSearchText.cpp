/*
 * Cycles a label through its base text and two dotted forms. Awake prepares the three strings that
 * the SearchStart task then only assigns; OnEnable starts that task and OnDisable stops it.
 */
#include "menu/OnlineSearchText.h"

#include "platform/core/GameObject.h"
#include "platform/system/Application.h"
#include "platform/ui/Text.h"

namespace tumble {

void OnlineSearchText::Awake() {
  systemLanguage = Application::systemLanguage();
  text = GetComponent<Text>();
  langStrok = systemLanguage == SystemLanguage::Russian ? RUS : ENG;
  text->text = langStrok;
  langStrok2 = langStrok + ".";
  langStrok3 = langStrok + "..";
}

void OnlineSearchText::OnEnable() { StartTask(SearchStart()); }

// SearchStart never finishes by itself; a cycle left running would overlap the one the next
// OnEnable starts.
void OnlineSearchText::OnDisable() { StopAllTasks(); }

Task OnlineSearchText::SearchStart() {
  // Waiting first leaves the label as it is for 0.3 s. One dot follows at 0.3 s, two at 0.6 s and
  // the base text at 0.9 s, and then the round repeats.
  co_await Seconds(kDotStep);
  while (true) {
    text->text = langStrok2;
    co_await Seconds(kDotStep);
    text->text = langStrok3;
    co_await Seconds(kDotStep);
    text->text = langStrok;
    co_await Seconds(kDotStep);
  }
}

void OnlineSearchText::Reflect(TypeBuilder<OnlineSearchText>& t) {
  t.State("systemLanguage", &OnlineSearchText::systemLanguage)
      .State("langStrok", &OnlineSearchText::langStrok)
      .State("langStrok2", &OnlineSearchText::langStrok2)
      .State("langStrok3", &OnlineSearchText::langStrok3)
      .State("text", &OnlineSearchText::text)
      .Field("RUS", &OnlineSearchText::RUS)
      .Field("ENG", &OnlineSearchText::ENG);
}

}  // namespace tumble
