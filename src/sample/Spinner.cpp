/*
 * Multiplies the rate by the frame's time, so at 90 degrees per second a 0.1 s frame turns 9
 * degrees.
 */
#include "sample/Spinner.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tumble {

void Spinner::Update() { transform().Rotate(degreesPerSecond * Time::deltaTime); }

void Spinner::Reflect(TypeBuilder<Spinner>& t) { t.Field("degreesPerSecond", &Spinner::degreesPerSecond); }

}  // namespace tumble
