/*
 * Changes the count and rewrites the label from it straight after, so the two stay in step when
 * changes go through Increment or Reset.
 */
#include "sample/ClickCounter.h"

namespace tumble {

void ClickCounter::Awake() { Show(); }

// A negative amount counts down, with no floor at zero.
void ClickCounter::Increment(int amount) {
  count += amount;
  Show();
}

void ClickCounter::Reset() {
  count = 0;
  Show();
}

void ClickCounter::Show() {
  label->text = prefix + std::to_string(count);
}

void ClickCounter::Reflect(TypeBuilder<ClickCounter>& t) {
  t.Field("label", &ClickCounter::label)
      .Field("prefix", &ClickCounter::prefix)
      .State("count", &ClickCounter::count)
      .Operation("Increment", &ClickCounter::Increment)
      .Operation("Reset", &ClickCounter::Reset);
}

}  // namespace tumble
