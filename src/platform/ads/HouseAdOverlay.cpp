/*
 * Builds a house advert from plain UI objects and runs it until it closes. Show lays out the
 * canvas, backdrop, card, art and texts, then adds the overlay component to the root and hands it
 * the parts that change later. Update drives those parts: it counts the time shown, swaps the
 * countdown for the close control, fills the video bar and may close the advert by itself. Both
 * ways of closing end in Close, which destroys the root object. Callers set the delays and
 * onClosed on the overlay that Show returns.
 */
#include "platform/ads/HouseAdOverlay.h"

#include <cmath>
#include <string>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/media/VideoPlayer.h"
#include "platform/reflect/OperationBinding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace tumble {

namespace {

// The card's layout, in canvas units of the 1280 x 720 reference screen (y down).
constexpr Vector2 kCardSize{820.0f, 500.0f};
constexpr Vector2 kArtSize{420.0f, 236.0f};
// The rows stack without overlap inside the 500-high card: art from 72 to 308, title from 328 to
// 384, body from 392 to 472. The title and body heights, 56 and 80, are written in Show, so moving
// a row means checking both places.
constexpr float kArtTop = 72.0f;
constexpr float kTitleTop = 328.0f;
constexpr float kBodyTop = 392.0f;
constexpr float kCloseSize = 64.0f;

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
// Scales the three colour channels and leaves alpha alone, so a factor below 1 darkens without
// making the colour more transparent.
Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// A rectangle of the parent at a fixed size, placed from its top centre.
GameObject& Box(GameObject& parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size) {
  GameObject& o = parent.scene().CreateGameObject(name, &parent.transform());
  // The second pair is the box's own centre, so the position places that centre relative to the
  // anchor. To put a top edge at a given y, callers add half the height: the art, 236 high with
  // its top at 72, is passed y 190.
  o.AddComponent<RectTransform>()->SetAnchored(anchor, {0.5f, 0.5f}, position, size);
  return o;
}

Image& Fill(GameObject& o, Color color, bool catchesPointer = false) {
  Image* image = o.AddComponent<Image>();
  image->color = color;
  // Pointer catching is off unless asked for, so decoration does not take presses.
  image->raycastTarget = catchesPointer;
  return *image;
}

Image& Disc(GameObject& o, Color color) {
  Image& image = Fill(o, color);
  image.sprite = Sprite::Circle();
  return image;
}

Text& Label(GameObject& o, const std::string& text, int size, bool bold, Color color = Color::White()) {
  Text* label = o.AddComponent<Text>();
  label->text = text;
  label->fontSize = size;
  label->bold = bold;
  label->alignment = TextAnchor::MiddleCenter;
  label->color = color;
  // The close cross lies over its disc, so a label that caught the pointer would come between a
  // press and the disc.
  label->raycastTarget = false;
  return *label;
}

// A wobbly figure in the skin's colours.
void DrawSkin(GameObject& art, const HouseAdCreative& c) {
  // Creation order matters in the drawing functions: later boxes lie over earlier ones, so the
  // glow comes first and the eyes come after the head.
  const Vector2 centre{0.5f, 0.5f};
  Fill(Box(art, "Glow", centre, {0, 0}, {230, 230}), WithAlpha(c.accent, 0.18f)).sprite = Sprite::Circle();
  Fill(Box(art, "Ring", centre, {0, 0}, {236, 236}), WithAlpha(c.accent, 0.5f)).sprite = Sprite::Ring();
  const Color limb = Darker(c.accent, 0.78f);
  Fill(Box(art, "LeftLeg", centre, {-24, 70}, {32, 84}), limb);
  Fill(Box(art, "RightLeg", centre, {24, 70}, {32, 84}), limb);
  Fill(Box(art, "LeftArm", centre, {-64, -6}, {26, 92}), limb);
  Fill(Box(art, "RightArm", centre, {64, -6}, {26, 92}), limb);
  Fill(Box(art, "Body", centre, {0, -4}, {88, 104}), c.accent);
  Disc(Box(art, "Head", centre, {0, -84}, {70, 70}), c.accent);
  Disc(Box(art, "LeftEye", centre, {-13, -88}, {12, 12}), Darker(c.background, 0.6f));
  Disc(Box(art, "RightEye", centre, {13, -88}, {12, 12}), Darker(c.background, 0.6f));
}

// A piece of course: the floor, cubes to dodge, a beam and a lollipop.
void DrawMode(GameObject& art, const HouseAdCreative& c) {
  const Vector2 centre{0.5f, 0.5f};
  Fill(Box(art, "Sky", centre, {0, 0}, kArtSize), Darker(c.accent, 0.3f));
  Fill(Box(art, "Floor", centre, {0, 88}, {400, 34}), Darker(c.accent, 0.6f));
  Fill(Box(art, "Beam", centre, {40, -40}, {260, 16}), WithAlpha(c.accent, 0.85f));
  Fill(Box(art, "CubeA", centre, {-120, 46}, {52, 52}), c.accent);
  Fill(Box(art, "CubeB", centre, {60, 46}, {52, 52}), c.accent);
  Fill(Box(art, "Stick", centre, {150, 30}, {8, 84}), Color::White());
  Disc(Box(art, "Lollipop", centre, {150, -18}, {64, 64}), {1.0f, 0.45f, 0.7f, 1.0f});
  Disc(Box(art, "Runner", centre, {-30, 30}, {40, 40}), Color::White());
  Fill(Box(art, "RunnerBody", centre, {-30, 64}, {30, 38}), Color::White());
}

// The trailer: its clip over a still card, which shows until the clip's first picture
// (and stays if the clip cannot be played), with the playing bar on top.
Image& DrawVideo(GameObject& art, const HouseAdCreative& c) {
  const Vector2 centre{0.5f, 0.5f};
  Fill(Box(art, "Frame", centre, {0, 0}, kArtSize), {0.1f, 0.11f, 0.16f, 1.0f});
  Fill(Box(art, "Horizon", centre, {0, 50}, {kArtSize.x, 68}), {0.2f, 0.3f, 0.45f, 1.0f});
  Disc(Box(art, "PlayDisc", centre, {0, -10}, {110, 110}), WithAlpha(c.accent, 0.9f));
  Label(Box(art, "Play", centre, {6, -10}, {110, 110}), "\u25B6", 56, true, c.background);
  // Without a clip the still card remains, and the bar still advances because it follows the
  // overlay's own clock, not the player.
  if (!c.clip.empty()) {
    GameObject& clip = Box(art, "Clip", centre, {0, 0}, kArtSize);
    VideoPlayer* player = clip.AddComponent<VideoPlayer>();
    player->url = c.clip;
    RawImage* picture = clip.AddComponent<RawImage>();
    // The player itself is the picture's texture, so the clip appears in this rectangle.
    picture->texture = player;
    picture->raycastTarget = false;
    player->Play();
  }
  // The pale track has the same rectangle as the bar above it, so it shows wherever the bar is not
  // yet filled.
  Fill(Box(art, "Track", {0.5f, 1.0f}, {0, -10}, {kArtSize.x - 24, 8}), {1, 1, 1, 0.25f});
  Image& bar = Fill(Box(art, "Playing", {0.5f, 1.0f}, {0, -10}, {kArtSize.x - 24, 8}), c.accent);
  bar.fillAmount = 0.0f;
  return bar;
}

}  // namespace

HouseAdOverlay& HouseAdOverlay::Show(Scene& scene, const HouseAdCreative& creative, SystemLanguage language) {
  const bool russian = language == SystemLanguage::Russian;
  GameObject& root = scene.CreateGameObject("House Ad");
  root.AddComponent<Canvas>()->sortOrder = kSortOrder;
  // Marks the root, so the canvas and everything parented to it survive a scene change together.
  Component::DontDestroyOnLoad(&root);

  GameObject& backdrop = scene.CreateGameObject("Backdrop", &root.transform());
  backdrop.AddComponent<RectTransform>()->Stretch();
  // Stretched over the canvas and catching the pointer, the backdrop stops presses beside the card
  // from reaching the game.
  Fill(backdrop, {0.0f, 0.0f, 0.0f, 0.82f}, true);

  GameObject& card = Box(root, "Card", {0.5f, 0.5f}, {0, 0}, kCardSize);
  Fill(card, creative.background, true);
  GameObject& strip = card.scene().CreateGameObject("Strip", &card.transform());
  strip.AddComponent<RectTransform>()->SetAnchored({0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0}, {kCardSize.x, 8});
  Fill(strip, creative.accent);
  GameObject& badge = Box(card, "Badge", {0.0f, 0.0f}, {84, 40}, {128, 32});
  Fill(badge, WithAlpha(creative.accent, 0.9f));
  Label(badge, russian ? "РЕКЛАМА" : "AD", 18, true, Darker(creative.background, 0.8f));

  GameObject& art = Box(card, "Art", {0.5f, 0.0f}, {0, kArtTop + kArtSize.y / 2}, kArtSize);
  // Stays null for skin and mode cards, which is how Update knows there is no bar to fill.
  Image* playing = nullptr;
  switch (creative.art) {
    case HouseAdCreative::Art::Skin: DrawSkin(art, creative); break;
    case HouseAdCreative::Art::Mode: DrawMode(art, creative); break;
    case HouseAdCreative::Art::Video: playing = &DrawVideo(art, creative); break;
  }
  Label(Box(card, "Title", {0.5f, 0.0f}, {0, kTitleTop + 28}, {760, 56}), creative.Title(language), 44, true);
  Text& body = Label(Box(card, "Body", {0.5f, 0.0f}, {0, kBodyTop + 40}, {700, 80}), creative.Body(language), 26,
                     false, {0.88f, 0.9f, 0.95f, 1.0f});
  body.wrap = true;
  // Replaces the label's middle alignment, so the first line starts at the top of the box however
  // many lines the text wraps to.
  body.alignment = TextAnchor::UpperCenter;

  // The countdown and the close control share the card's top right corner.
  GameObject& countdown = Box(card, "Countdown", {1.0f, 0.0f}, {-44, 44}, {kCloseSize, kCloseSize});
  Disc(countdown, {0, 0, 0, 0.55f});
  Text& countdownLabel = Label(countdown, "", 28, true, {1, 1, 1, 0.8f});
  GameObject& close = Box(card, "Close", {1.0f, 0.0f}, {-44, 44}, {kCloseSize, kCloseSize});
  Disc(close, {0.95f, 0.95f, 0.97f, 1.0f}).raycastTarget = true;
  Label(close, "\u2715", 30, true, {0.1f, 0.1f, 0.12f, 1.0f});
  // Both controls occupy the same spot, so one is hidden whenever the other shows. Update makes
  // the swap once closeDelay has passed.
  close.SetActive(false);

  HouseAdOverlay* overlay = root.AddComponent<HouseAdOverlay>();
  overlay->closeControl_ = &close;
  overlay->countdown_ = &countdown;
  overlay->countdownLabel_ = &countdownLabel;
  overlay->progress_ = playing;
  OperationBinding closing;
  closing.target = overlay;
  // The operation is bound by name, so this string must match the one given in Reflect.
  closing.operation = "Close";
  close.AddComponent<Button>()->onClick.calls.push_back(closing);
  return *overlay;
}

void HouseAdOverlay::Update() {
  // Once Close has run, a further Update must not count time or touch the parts of the card.
  if (closed_) return;
  shownFor_ += Time::unscaledDeltaTime;
  // With a closeDelay of 5, two seconds on screen give 0.4. A delay of zero or less shows a full
  // bar and avoids dividing by zero.
  if (progress_) progress_->fillAmount = closeDelay > 0.0f ? shownFor_ / closeDelay : 1.0f;
  if (!closable_) {
    if (shownFor_ < closeDelay) {
      // Rounding up keeps the number at 1 or more while the control is hidden: with a delay of 3,
      // 0.2 seconds shown leaves 2.8 and reads "3", and 2.5 seconds shown reads "1".
      countdownLabel_->text = std::to_string(static_cast<int>(std::ceil(closeDelay - shownFor_)));
      return;
    }
    // There is no return after the swap, so an autoCloseAfter of 0 closes the advert in the same
    // Update that reveals the control.
    closable_ = true;
    countdown_->SetActive(false);
    closeControl_->SetActive(true);
  }
  // The wait counts from closeDelay, not from the moment of showing: a delay of 3 and an
  // autoCloseAfter of 2 close it at 5 seconds.
  if (autoCloseAfter >= 0.0f && shownFor_ >= closeDelay + autoCloseAfter) Close();
}

void HouseAdOverlay::Close() {
  if (closed_) return;
  // Set before the destroy and the callback, so a second press, or a callback that calls Close
  // again, stops at the check above and onClosed runs only once.
  closed_ = true;
  Destroy(&gameObject());
  // The callback is optional, and calling an empty std::function would throw.
  if (onClosed) onClosed();
}

void HouseAdOverlay::Reflect(TypeBuilder<HouseAdOverlay>& t) {
  // These two are the settings a caller chooses; the state entries below are what Show and Update
  // fill in.
  t.Field("closeDelay", &HouseAdOverlay::closeDelay).Field("autoCloseAfter", &HouseAdOverlay::autoCloseAfter);
  t.State("shownFor", &HouseAdOverlay::shownFor_)
      .State("closable", &HouseAdOverlay::closable_)
      .State("closed", &HouseAdOverlay::closed_)
      .State("closeControl", &HouseAdOverlay::closeControl_)
      .State("countdown", &HouseAdOverlay::countdown_)
      .State("countdownLabel", &HouseAdOverlay::countdownLabel_)
      .State("progress", &HouseAdOverlay::progress_)
      .Operation("Close", &HouseAdOverlay::Close);
}

}  // namespace tumble
