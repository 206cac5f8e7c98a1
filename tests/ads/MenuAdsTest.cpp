#include <string>
#include <vector>

#include "ads/AdsFixture.h"
#include "platform/ads/HouseInterstitialSdk.h"
#include "platform/ads/HouseVideoAdSdk.h"
#include "platform/core/Time.h"

namespace tumble::test {
namespace {

using Strings = std::vector<std::string>;

// The menu, the game's front door, with the consent and ads layer above its screens, the
// house ad networks the game ships with (closing by themselves, as in a headless run) and a
// loopback flag server answering 2.
class AdsMenuTest : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    sceneName = "menu";
    InterstitialAdSdk::Use(nullptr);
    VideoAdSdk::Use(nullptr);
    HouseInterstitialSdk::Instance().Reset();
    HouseVideoAdSdk::Instance().Reset();
    HouseAdSettings::Current().loadDelaySeconds = 0.0;
    HouseAdSettings::Current().autoCloseAfterSeconds = 2.0f;
  }
  void TearDown() override {
    AdsFixture::TearDown();
    HouseInterstitialSdk::Instance().Reset();
    HouseVideoAdSdk::Instance().Reset();
  }

  static HouseInterstitialSdk& interstitials() { return HouseInterstitialSdk::Instance(); }
  static HouseVideoAdSdk& videos() { return HouseVideoAdSdk::Instance(); }
  void Press(const std::string& path) {
    scenario->Click(path);
    scenario->Frames(1);
  }
  // A frame, after which the interstitial network has finished any load it was given.
  void Frame() {
    scenario->Frames(1);
    ASSERT_TRUE(interstitials().worker().WaitIdle(2.0));
  }
  bool StartScreenShown() { return scenario->Object("Canvas/Start").activeSelf(); }
};

// What one advert attempt showed, and when, counted from the start of the loop.
struct Attempt {
  int second;
  std::string shown;  // "video", "interstitial" or ""
  bool operator==(const Attempt&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Attempt& a) { return out << a.second << " s: " << a.shown; }

TEST_F(AdsMenuTest, AnEnglishStartAgreesThenAdvertsEveryFifteenSecondsAndTheRating) {
  Start();
  scenario->Frames(1);
  ASSERT_TRUE(Shown("AgeCheck"));
  ASSERT_TRUE(StartScreenShown());
  Press("Canvas/Start/Play");
  EXPECT_TRUE(StartScreenShown()) << "the gate lies over the menu";
  EXPECT_EQ(server.hits, 0);

  Press("VontaAds/Canvas/AgeCheck/Panel/Yes");
  Press("VontaAds/Canvas/Consent/Panel/Agree");
  EXPECT_FALSE(Shown("Consent"));
  EXPECT_TRUE(interstitials().consent().granted);
  EXPECT_EQ(videos().MetaDataText(), "gdpr.consent=true");
  AwaitAnswers();
  ASSERT_EQ(State("toPrmReqst"), 2);
  ASSERT_TRUE(ads().IsInvoking("VideoSendOut"));
  const double loopStart = Time::time;

  std::vector<Attempt> attempts;
  int rateUsAt = -1;
  while (Time::time - loopStart < 65.0) {
    const int logged = Count("РЕКЛАМА = 2");
    const int videosBefore = videos().videosShown();
    const int interstitialsBefore = interstitials().adsShown();
    Frame();
    const int second = static_cast<int>(Time::time - loopStart + 0.5);
    if (Count("РЕКЛАМА = 2") > logged) {
      attempts.push_back({second, videos().videosShown() > videosBefore               ? "video"
                                  : interstitials().adsShown() > interstitialsBefore ? "interstitial"
                                                                                     : ""});
    }
    if (rateUsAt < 0 && Shown("RateUs")) rateUsAt = second;
  }
  // The trailer first; while it reloads, the interstitial; the trailer again, and so on.
  EXPECT_EQ(attempts, (std::vector<Attempt>{{15, "video"}, {30, "interstitial"}, {45, "video"}, {60, "interstitial"}}));
  EXPECT_EQ(rateUsAt, 60) << "the fourth attempt asks for a rating";
  EXPECT_EQ(Count("USPEH!"), 1);

  // The advert of the fourth attempt has closed by itself; the prompt stays over the menu.
  ASSERT_EQ(scenario->scene().Find("House Ad"), nullptr);
  ASSERT_TRUE(Shown("RateUs"));
  Press("Canvas/Start/Play");
  EXPECT_TRUE(StartScreenShown()) << "the prompt lies over the menu";
  Press("VontaAds/Canvas/RateUs/Panel/Later");
  Press("Canvas/Start/Play");
  EXPECT_FALSE(StartScreenShown());
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(AdsMenuTest, ARussianDeviceSkipsTheGateAndConsentsAtOnce) {
  Application::SetLanguageOverride("ru");
  Start();
  scenario->Frames(1);
  EXPECT_FALSE(Shown("AgeCheck"));
  EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), 1);
  EXPECT_TRUE(interstitials().consent().granted);
  EXPECT_EQ(interstitials().consent().type, "pas");
  EXPECT_EQ(videos().MetaDataText(), "gdpr.consent=true");
  AwaitAnswers();
  EXPECT_EQ(server.hits, 1);
  EXPECT_TRUE(ads().IsInvoking("VideoSendOut"));
  Press("Canvas/Start/Play");
  EXPECT_FALSE(StartScreenShown()) << "nothing lies over the menu";
}

}  // namespace
}  // namespace tumble::test
