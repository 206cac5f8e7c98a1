/*
 * Drives the consent and rating panels by clicking the buttons of the prefab, so the wiring of the
 * buttons is tested along with the controller behind them. Press() and Label() take paths below
 * the ads canvas. The tests follow the route from the age check to consent with either answer,
 * then the rating prompt, and check panels, store and recorded SDK calls after each step.
 */
#include <string>
#include <vector>

#include "ads/AdsFixture.h"
#include "platform/ui/Text.h"

namespace tumble::test {
namespace {

using Strings = std::vector<std::string>;
using Consent = RecordingInterstitialSdk::Consent;

// The prefab's screens, pressed as a player would.
class AdsConsentScreensTest : public AdsFixture {
 protected:
  void Press(const std::string& path) {
    scenario->Click("VontaAds/Canvas/" + path);
    scenario->Frames(1);
  }
  std::string Label(const std::string& path) {
    return scenario->Get<Text>("VontaAds/Canvas/" + path).text;
  }
};

TEST_F(AdsConsentScreensTest, AgeCheckLeadsToConsentAndAgreeingSetsUpAds) {
  Start();
  scenario->Frames(1);
  ASSERT_TRUE(Shown("AgeCheck"));
  EXPECT_EQ(Label("AgeCheck/Panel/Question"), "Are you 12 years old or older?");

  Press("AgeCheck/Panel/Yes");
  EXPECT_FALSE(Shown("AgeCheck"));
  ASSERT_TRUE(Shown("Consent"));
  // Passing the age check is not yet consent, so no flag request may have gone out.
  EXPECT_EQ(server.hits, 0);

  Press("Consent/Panel/Privacy");
  EXPECT_EQ(opener.opened(), Strings{"https://tumble.example/privacy"});
  EXPECT_TRUE(Shown("Consent"));

  Press("Consent/Panel/Agree");
  EXPECT_FALSE(Shown("Consent"));
  EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), 1);
  EXPECT_EQ(interstitial.consents, (std::vector<Consent>{{"pas", true, kNow}}));
  AwaitAnswers();
  EXPECT_EQ(server.hits, 1);
  EXPECT_TRUE(ads().IsInvoking("VideoSendOut"));
}

TEST_F(AdsConsentScreensTest, UnderTwelveOrDisagreeingDeclinesUntilTheNextStart) {
  for (const Strings& presses : {Strings{"AgeCheck/Panel/No"}, Strings{"AgeCheck/Panel/Yes", "Consent/Panel/Disagree"}}) {
    // Only this recording is cleared. The store keeps the 0 of the first pass, which raises the
    // gate again for the second, and the video recording grows, hence the back() below.
    interstitial = {};
    Start();
    scenario->Frames(1);
    for (const std::string& press : presses) Press(press);
    EXPECT_FALSE(Shown("AgeCheck")) << presses.back();
    EXPECT_FALSE(Shown("Consent")) << presses.back();
    EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), 0) << presses.back();
    EXPECT_EQ(interstitial.consents, (std::vector<Consent>{{"pas", false, kNow}})) << presses.back();
    EXPECT_EQ(video.metaData().back(), "gdpr.consent=false") << presses.back();
  }
  Start();
  EXPECT_TRUE(Shown("AgeCheck"));
}

TEST_F(AdsConsentScreensTest, RateUsPromptRatesOrWaitsForLater) {
  Application::SetLanguageOverride("ru");
  Start();
  AwaitAnswers();
  auto prompt = [&] {
    // Stands for three earlier attempts, so that the next one, the fourth, asks for a rating.
    SetState("counterGetRateUs", 3);
    Call("VideoSendOut");
    scenario->Frames(1);
  };
  prompt();
  ASSERT_TRUE(Shown("RateUs"));
  EXPECT_EQ(Label("RateUs/Panel/Rate/Label"), "Оценить");
  EXPECT_EQ(Label("RateUs/Panel/Later/Label"), "Позже");

  Press("RateUs/Panel/Later");
  EXPECT_FALSE(Shown("RateUs"));
  // Without a stored key the next prompt() asks again. Rating stores 1, after which the last
  // prompt() shows nothing.
  EXPECT_FALSE(store.HasKey("isRateUS"));
  EXPECT_TRUE(opener.opened().empty());

  prompt();
  ASSERT_TRUE(Shown("RateUs"));
  Press("RateUs/Panel/Rate");
  EXPECT_FALSE(Shown("RateUs"));
  EXPECT_EQ(store.FindInt("isRateUS"), 1);
  EXPECT_EQ(opener.opened(), Strings{"https://tumble.example/rate"});
  prompt();
  EXPECT_FALSE(Shown("RateUs"));
}

}  // namespace
}  // namespace tumble::test
