/*
 * Picks the text and records the starting alphas once in Start, then works out one common fade
 * factor per frame in Update. The recorded alphas are matched to the graphics by index, so both
 * methods have to gather them with the same call.
 */
#include "sample/ControlsHint.h"

#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/input/Cursor.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

namespace tumble {

void ControlsHint::Start() {
  if (Text* text = gameObject().GetComponentInChildren<Text>(true)) text->text = Cursor::touchFirst() ? touchText : keysText;
  baseAlphas.clear();
  for (const Graphic* g : gameObject().GetComponentsInChildren<Graphic>(true)) baseAlphas.push_back(g->color.a);
}

void ControlsHint::Update() {
  shown += Time::unscaledDeltaTime;
  // With 6 s shown and 1.5 s of fade, alpha is 0.5 at 6.75 s and 0 at 7.5 s. A fadeSeconds of 0
  // skips the division and cuts the hint off at showSeconds.
  alpha = fadeSeconds > 0.0f ? 1.0f - Mathf::Clamp01((shown - showSeconds) / fadeSeconds) : (shown < showSeconds ? 1.0f : 0.0f);
  const auto graphics = gameObject().GetComponentsInChildren<Graphic>(true);
  // Scaling the starting alpha keeps a half-transparent panel in proportion. The second bound
  // stops the loop when graphics were added after Start.
  for (size_t i = 0; i < graphics.size() && i < baseAlphas.size(); ++i) graphics[i]->color.a = baseAlphas[i] * alpha;
  if (alpha <= 0.0f) gameObject().SetActive(false);
}

void ControlsHint::Reflect(TypeBuilder<ControlsHint>& t) {
  t.Field("keysText", &ControlsHint::keysText)
      .Field("touchText", &ControlsHint::touchText)
      .Field("showSeconds", &ControlsHint::showSeconds)
      .Field("fadeSeconds", &ControlsHint::fadeSeconds);
  t.State("shown", &ControlsHint::shown).State("alpha", &ControlsHint::alpha);
}

}  // namespace tumble
