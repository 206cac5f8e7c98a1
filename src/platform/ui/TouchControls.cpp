/*
 * Builds the touch controls as child objects once, in Awake. Each builder makes its objects
 * through Child, gives them pictures through AddImage, and copies this component's fields into the
 * look pad, stick or button it adds. From then on those components handle the pointers themselves,
 * so changing a field here after Awake does not alter controls already built. A stick or look pad
 * with both axis names empty is left out.
 */
#include "platform/ui/TouchControls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/input/Cursor.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchButton.h"
#include "platform/ui/TouchLookPad.h"
#include "platform/ui/TouchStick.h"

namespace tumble {

namespace {

// Anchors (y down) for the screen's corners and centre.
constexpr Vector2 kBottomLeft{0.0f, 1.0f};
constexpr Vector2 kBottomRight{1.0f, 1.0f};
constexpr Vector2 kCentre{0.5f, 0.5f};
// The arc of the smaller buttons about the main one, in degrees counter-clockwise from
// the right: from just below its left round to just right of its top, where a right
// thumb pivoting at the screen's corner reaches.
constexpr float kArcFirst = 195.0f;
constexpr float kArcLast = 75.0f;

// Callers scale opacity by up to 1.6, hence the clamp: opacity 0.7 gives the knob 1.12, held at 1.
Image& AddImage(GameObject& o, const std::shared_ptr<Sprite>& sprite, float alpha, bool raycastTarget) {
  Image* image = o.AddComponent<Image>();
  image->sprite = sprite;
  image->color = {1.0f, 1.0f, 1.0f, std::clamp(alpha, 0.0f, 1.0f)};
  image->raycastTarget = raycastTarget;
  return *image;
}

}  // namespace

// Adds the RectTransform itself, which is why the builders use GetComponent<RectTransform>() on a
// child without a null check.
GameObject& TouchControls::Child(const std::string& childName, GameObject& parent) {
  GameObject& o = scene().CreateGameObject(childName, &parent.transform());
  o.AddComponent<RectTransform>();
  return o;
}

void TouchControls::Awake() {
  // Built in this order so the buttons lie over the look pad and get the pointer first.
  if (!lookHorizontalAxis.empty() || !lookVerticalAxis.empty()) BuildLookPad();
  if (!horizontalAxis.empty() || !verticalAxis.empty()) BuildStick();
  BuildButtons();
  // Comes after the building, so the children exist even when the controls start hidden.
  if (!alwaysShow && !Cursor::touchFirst()) gameObject().SetActive(false);
}

void TouchControls::BuildLookPad() {
  GameObject& pad = Child("LookPad", gameObject());
  RectTransform* rt = pad.GetComponent<RectTransform>();
  rt->Stretch();
  // Moving the left anchor to the middle leaves the pad the right half of its parent.
  rt->anchorMin = {0.5f, 0.0f};
  // Invisible but pressable: any tint would draw its left edge as a seam down the
  // middle of the screen.
  AddImage(pad, nullptr, 0.0f, true);
  TouchLookPad* look = pad.AddComponent<TouchLookPad>();
  look->horizontalAxis = lookHorizontalAxis;
  look->verticalAxis = lookVerticalAxis;
  look->sensitivity = lookSensitivity;
}

void TouchControls::BuildStick() {
  const float d = stickRadius * 2.0f;
  GameObject& base = Child("Stick", gameObject());
  // The position is that of the centre: with margin 40 and radius 110 it lies 150 right of and 150
  // above the corner, so the disc's edge stays 40 from both sides. Up is negative because y points
  // down.
  base.GetComponent<RectTransform>()->SetAnchored(kBottomLeft, kCentre, {margin + stickRadius, -(margin + stickRadius)}, {d, d});
  AddImage(base, Sprite::Circle(), opacity * 0.45f, true);
  GameObject& rim = Child("Rim", base);
  rim.GetComponent<RectTransform>()->Stretch();
  AddImage(rim, Sprite::Ring(), opacity * 1.4f, false);
  GameObject& knob = Child("Knob", base);
  // Anchored at the base's centre because TouchStick moves the knob by writing its offset from
  // there. Its size is half the base's diameter.
  knob.GetComponent<RectTransform>()->SetAnchored(kCentre, kCentre, Vector2::Zero(), {stickRadius, stickRadius});
  AddImage(knob, Sprite::Circle(), opacity * 1.6f, false);
  TouchStick* stick = base.AddComponent<TouchStick>();
  stick->horizontalAxis = horizontalAxis;
  stick->verticalAxis = verticalAxis;
  stick->knob = knob.GetComponent<RectTransform>();
}

void TouchControls::BuildButtons() {
  if (buttons.empty()) return;
  // Centre of the main button from the bottom right corner: 40 + 65 = 105 left and up with the
  // defaults.
  const Vector2 corner{-(margin + mainButtonSize * 0.5f), -(margin + mainButtonSize * 0.5f)};
  // The rest sit on the arc, far enough out that neighbours do not touch.
  const int others = static_cast<int>(buttons.size()) - 1;
  // A row of n buttons has n - 1 gaps: four others share 120 degrees in steps of 40. With a single
  // one there is no gap to divide by.
  const float step = others > 1 ? (kArcFirst - kArcLast) / static_cast<float>(others - 1) : 0.0f;
  const float spacing = buttonSize * 1.12f;
  // Least distance from the main button's centre: both radii plus a gap of a fifth of a small
  // button, 111 + 18.4 = 129.4 with the defaults.
  float arc = (mainButtonSize + buttonSize) * 0.5f + buttonSize * 0.2f;
  // Neighbours on a circle are 2 * arc * sin(step / 2) apart, so this solves for the arc that
  // makes that distance equal spacing. With the defaults 103.04 / (2 * sin 20°) is about 150.6,
  // which beats 129.4.
  if (others > 1) arc = std::max(arc, spacing / (2.0f * std::sin(step * 0.5f * std::numbers::pi_v<float> / 180.0f)));
  for (size_t i = 0; i < buttons.size(); ++i) {
    const std::string& axis = buttons[i];
    const bool main = i == 0;
    const float size = main ? mainButtonSize : buttonSize;
    Vector2 at = corner;
    if (!main) {
      // Four others land at 195, 155, 115 and 75 degrees; a single one goes to the middle, 135.
      const float degrees = others > 1 ? kArcFirst - step * static_cast<float>(i - 1) : (kArcFirst + kArcLast) * 0.5f;
      const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
      // The sine is negated because angles run counter-clockwise while y points down.
      at += Vector2(std::cos(radians), -std::sin(radians)) * arc;
    }
    GameObject& button = Child("Button " + axis, gameObject());
    button.GetComponent<RectTransform>()->SetAnchored(kBottomRight, kCentre, at, {size, size});
    AddImage(button, Sprite::Circle(), opacity, true);
    TouchButton* touch = button.AddComponent<TouchButton>();
    touch->axis = axis;
    GameObject& label = Child("Label", button);
    label.GetComponent<RectTransform>()->Stretch();
    Text* text = label.AddComponent<Text>();
    text->text = axis;
    // Text scales with its button: 130 gives 31 units, 92 gives 22.
    text->fontSize = static_cast<int>(std::lround(size * 0.24f));
    text->alignment = TextAnchor::MiddleCenter;
    text->bold = true;
    // Stronger than the face behind it: opacity 0.35 gives the label 0.84.
    text->color = {1.0f, 1.0f, 1.0f, std::clamp(opacity * 2.4f, 0.0f, 1.0f)};
    text->raycastTarget = false;
  }
}

void TouchControls::Reflect(TypeBuilder<TouchControls>& t) {
  t.Field("horizontalAxis", &TouchControls::horizontalAxis)
      .Field("verticalAxis", &TouchControls::verticalAxis)
      .Field("buttons", &TouchControls::buttons)
      .Field("lookHorizontalAxis", &TouchControls::lookHorizontalAxis)
      .Field("lookVerticalAxis", &TouchControls::lookVerticalAxis)
      .Field("lookSensitivity", &TouchControls::lookSensitivity);
  t.Group("Layout")
      .Field("stickRadius", &TouchControls::stickRadius)
      .Field("mainButtonSize", &TouchControls::mainButtonSize)
      .Field("buttonSize", &TouchControls::buttonSize)
      .Field("margin", &TouchControls::margin)
      .Field("opacity", &TouchControls::opacity)
      .Field("alwaysShow", &TouchControls::alwaysShow);
}

}  // namespace tumble
