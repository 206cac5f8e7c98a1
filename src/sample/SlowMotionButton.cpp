/*
 * Switches Time::timeScale between slowScale and 1, with slow remembering which side is active. A
 * press seen in Update and a bound call both go through Toggle, which sets the scale and then
 * refreshes the label.
 */
#include "sample/SlowMotionButton.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"

namespace tumble {

void SlowMotionButton::Start() { ShowLabel(); }

void SlowMotionButton::Update() {
  // An empty toggleButton turns polling off and leaves Toggle to its bindings.
  if (!toggleButton.empty() && Input::GetButtonDown(toggleButton)) Toggle();
}

void SlowMotionButton::OnDisable() {
  // While not slow, the scale stays as it is, so a pause set elsewhere survives.
  if (slow) Time::timeScale = 1.0f;
  slow = false;
}

void SlowMotionButton::Toggle() {
  if (Time::timeScale == 0.0f) return;
  slow = !slow;
  // A scale of 0 would be a pause, and one above 1 no slow motion.
  Time::timeScale = slow ? std::clamp(slowScale, 0.01f, 1.0f) : 1.0f;
  ShowLabel();
}

void SlowMotionButton::ShowLabel() {
  if (label) label->text = slow ? normalText : slowText;
}

void SlowMotionButton::Reflect(TypeBuilder<SlowMotionButton>& t) {
  t.Field("slowScale", &SlowMotionButton::slowScale)
      .Field("toggleButton", &SlowMotionButton::toggleButton)
      .Field("label", &SlowMotionButton::label)
      .Field("slowText", &SlowMotionButton::slowText)
      .Field("normalText", &SlowMotionButton::normalText);
  t.State("slow", &SlowMotionButton::slow).Operation("Toggle", &SlowMotionButton::Toggle);
}

}  // namespace tumble
