/*
 * Tests the consent gate that stands in front of ad setup: which stored key and device language
 * raise it, what each answer writes and passes on, and when it comes back. A test prepares the
 * store and language, calls Start(), then gives an answer by calling a controller method by name.
 * The outcome is read from the store, the recording SDKs, the server's hit count and the
 * controller's state. The flag arrives later than the start that asks for it, so AwaitAnswers()
 * has to run before a server answer is checked.
 */
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdsFixture.h"

namespace tumble::test {
namespace {

using Strings = std::vector<std::string>;
using Consent = RecordingInterstitialSdk::Consent;

class AdsConsentGateTest : public AdsFixture {};

TEST_F(AdsConsentGateTest, GateByStoredKeyAndLanguage) {
  struct Case {
    // No value means the key is absent from the store, as opposed to a stored 0. The table expects
    // the gate to treat the two alike.
    std::optional<int> stored;
    const char* language;
    bool gated;
  };
  const Case cases[] = {
      {std::nullopt, "English", true},       {0, "English", true},
      {std::nullopt, "French", true},        {0, "Hindi", true},
      {0, "ChineseTraditional", true},       {std::nullopt, "Russian", false},
      {0, "Ukrainian", false},               {0, "Belarusian", false},
      {0, "Chinese", false},                 {0, "ChineseSimplified", false},
      {0, "Japanese", false},                {std::nullopt, "Unknown", false},
      {1, "English", false},                 {1, "ChineseTraditional", false},
      {7, "English", false},                 {-1, "German", false},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.language) + " stored " + (c.stored ? std::to_string(*c.stored) : "none");
    // The store lives on from row to row. An exempt row leaves a 1 behind, which would open the
    // gate for the next row if the key were not deleted.
    store.DeleteKey("isShowedGdprPanelInt");
    if (c.stored) store.SetInt("isShowedGdprPanelInt", *c.stored);
    // The counts checked below are those of a single start, so the recordings and hits of the
    // previous row have to go.
    interstitial = {};
    video = {};
    server.hits = 0;
    Application::SetLanguageOverride(c.language);
    Start();
    AwaitAnswers();

    EXPECT_EQ(Shown("AgeCheck"), c.gated) << label;
    EXPECT_FALSE(Shown("Consent")) << label;
    EXPECT_EQ(State("systemLanguage"), c.language) << label;
    if (c.gated) {
      EXPECT_EQ(server.hits, 0) << label;
      EXPECT_TRUE(interstitial.ads.empty()) << label;
      EXPECT_TRUE(interstitial.consents.empty()) << label;
      EXPECT_TRUE(video.metaData().empty()) << label;
      EXPECT_EQ(State("toPrmReqst"), 0) << label;
      // Compares two optionals: an absent key must still be absent, and a stored 0 must still be
      // 0.
      EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), c.stored) << label << ": the gate writes nothing";
    } else {
      EXPECT_EQ(server.hits, 1) << label;
      // Fatal, because the next line needs the first ad object. A failure here ends the whole
      // test, later rows included.
      ASSERT_EQ(interstitial.ads.size(), 1u) << label;
      EXPECT_EQ(Ad(0)->loads(), 1) << label;
      EXPECT_EQ(interstitial.consents, (std::vector<Consent>{{"pas", true, kNow}})) << label;
      EXPECT_EQ(video.metaData(), Strings{"gdpr.consent=true"}) << label;
      EXPECT_EQ(State("toPrmReqst"), 2) << label;
      // An exempt device stores the gate as passed; a stored non-zero value stays as it was.
      EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), c.stored.value_or(0) == 0 ? 1 : *c.stored) << label;
    }
    // An absent key or 0 becomes 1 once the gate is passed, while 7 stays 7 and -1 stays -1. A
    // gated row expects 0 in the controller even when nothing is stored.
    const int passed = c.stored.value_or(0) == 0 ? 1 : *c.stored;
    EXPECT_EQ(State("isShowedGdprPanelInt"), c.gated ? 0 : passed) << label;
  }
}

TEST_F(AdsConsentGateTest, DecliningStillSetsUpAdsAndTheGateReturnsNextStart) {
  Start();
  Call("UserNOTAgreeGdpr");
  EXPECT_FALSE(Shown("AgeCheck"));
  // The gate treats a stored 0 as unanswered, which is why the next Start() raises it again.
  EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), 0);
  EXPECT_EQ(interstitial.consents, (std::vector<Consent>{{"pas", false, kNow}}));
  EXPECT_EQ(video.metaData(), Strings{"gdpr.consent=false"});
  EXPECT_EQ(interstitial.ads.size(), 1u);
  AwaitAnswers();
  EXPECT_EQ(server.hits, 1);
  EXPECT_EQ(State("toPrmReqst"), 2);

  Start();
  EXPECT_TRUE(Shown("AgeCheck"));
  // Still the one entry from declining: a start held at the gate passes on no consent.
  EXPECT_EQ(interstitial.consents.size(), 1u);
}

TEST_F(AdsConsentGateTest, AgreeingOncePassesTheGateAtEveryLaterStart) {
  Start();
  Call("UserAgreeGdpr");
  EXPECT_FALSE(Shown("AgeCheck"));
  EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), 1);
  EXPECT_EQ(State("isShowedGdprPanelInt"), 1);
  for (int start = 0; start < 2; ++start) {
    Start();
    EXPECT_FALSE(Shown("AgeCheck"));
  }
  // One entry comes from agreeing and one from each of the two later starts, as the recording is
  // not cleared in between.
  EXPECT_EQ(interstitial.consents,
            (std::vector<Consent>{{"pas", true, kNow}, {"pas", true, kNow}, {"pas", true, kNow}}));
}

TEST_F(AdsConsentGateTest, TwoConsentStepsInOneRunLeaveTheSecondInForce) {
  store.SetInt("isShowedGdprPanelInt", 1);
  Start();
  AwaitAnswers();
  EXPECT_EQ(State("toPrmReqst"), 2);

  Call("TapConsent", 0);
  EXPECT_EQ(State("toPrmReqst"), 0) << "no ads until the new answer";
  ASSERT_EQ(interstitial.ads.size(), 2u);
  EXPECT_EQ(Ad(0)->loads(), 1);
  EXPECT_EQ(Ad(1)->loads(), 1);
  EXPECT_EQ(interstitial.consents.back(), (Consent{"pas", false, kNow}));
  EXPECT_EQ(video.metaData().back(), "gdpr.consent=false");
  // The second object is the one shown.
  RaiseFromSdkThread(Ad(1)->onAdLoaded);
  // The flag is still 0 at this point because the second answer has not been read, so it is set by
  // hand. The AwaitAnswers() below replaces this 3 with the server's 2.
  SetState("toPrmReqst", 3);
  Call("VideoSendOut");
  EXPECT_EQ(Ad(0)->showCount(), 0);
  EXPECT_EQ(Ad(1)->showCount(), 1);

  AwaitAnswers();
  EXPECT_EQ(server.hits, 2);
  EXPECT_EQ(State("toPrmReqst"), 2);
}

TEST_F(AdsConsentGateTest, ConsentTimestampIsWholeMillisecondsSince1970) {
  using namespace std::chrono;
  // One second plus 500 milliseconds gives 1500. The odd half second shows that the timestamp is
  // not cut to whole seconds, which would give 1000.
  SystemClock::SetSource([] {
    const auto at = sys_days{year{1970} / January / 1} + seconds{1} + milliseconds{500};
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
  });
  // Russian is exempt from the gate, so Start() alone passes on the consent whose time is checked.
  Application::SetLanguageOverride("Russian");
  Start();
  EXPECT_EQ(interstitial.consents, (std::vector<Consent>{{"pas", true, 1500}}));
}

TEST_F(AdsConsentGateTest, PrivacyLinkOpensThePolicyAndNothingElse) {
  Start();
  Call("PrivacyTransitionGo");
  EXPECT_EQ(opener.opened(), Strings{"https://tumble.example/privacy"});
  EXPECT_TRUE(Shown("AgeCheck"));
  EXPECT_TRUE(interstitial.consents.empty());
}

TEST_F(AdsConsentGateTest, UnsetScreenEndsTheChoiceWithOneErrorLine) {
  Start();
  // Cleared only after Start(), so that the start itself runs with the screen in place and the
  // error belongs to the choice.
  SetState("gdprConsentScreen", nullptr);
  Call("UserAgreeGdpr");
  EXPECT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("'gdprConsentScreen' is not set")) << LogLines().back();
  EXPECT_TRUE(Shown("AgeCheck")) << "the steps after the missing screen never ran";
  EXPECT_TRUE(interstitial.consents.empty());
}

}  // namespace
}  // namespace tumble::test
