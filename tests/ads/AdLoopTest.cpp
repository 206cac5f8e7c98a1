/*
 * Tests the repeating advert attempt of VontaAds: which advert the flag and readiness select, when
 * the rate prompt comes, and how the loop is stopped, restarted and carried into another scene.
 * The timed tests step scenario time and count log lines, since an attempt under flag 2 or 3
 * writes one when it reaches its advert. Attempts of one rhythm are 15 s apart, so the checks sit
 * close to those moments.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsFixture.h"
#include "platform/storage/TempFolder.h"

namespace tumble::test {
namespace {

using Strings = std::vector<std::string>;

class AdsLoopTest : public AdsFixture {
 protected:
  // The base installs the settings store; the value is in it before any Start, so the controller
  // finds it when it is created.
  void SetUp() override {
    AdsFixture::SetUp();
    store.SetInt("isShowedGdprPanelInt", 1);
  }
  // A run whose flag server answered 2: the loop runs, an interstitial is loaded.
  void StartLooping() {
    Start();
    AwaitAnswers();
    // With the delayed call pending, the tests can count their attempt times from here.
    ASSERT_TRUE(ads().IsInvoking("VideoSendOut"));
  }
  int counter() { return State("counterGetRateUs").get<int>(); }
};

TEST_F(AdsLoopTest, AnAttemptShowsByFlagAndReadiness) {
  struct Case {
    int flag;
    bool videoReady;
    bool interstitialReady;
    const char* shown;  // "video", "interstitial" or ""
    const char* log;    // or nullptr
  };
  // Flag 2 prefers the video and falls back to the interstitial, flag 3 takes the interstitial or
  // nothing, and the other values show and log nothing.
  const Case cases[] = {
      {2, true, true, "video", "РЕКЛАМА = 2"},          {2, true, false, "video", "РЕКЛАМА = 2"},
      {2, false, true, "interstitial", "РЕКЛАМА = 2"},  {2, false, false, "", "РЕКЛАМА = 2"},
      {3, true, true, "interstitial", "РЕКЛАМА = 3"},   {3, false, true, "interstitial", "РЕКЛАМА = 3"},
      {3, true, false, "", "РЕКЛАМА = 3"},              {3, false, false, "", "РЕКЛАМА = 3"},
      {0, true, true, "", nullptr},                     {1, true, true, "", nullptr},
      {4, true, true, "", nullptr},                     {-2, false, true, "", nullptr},
  };
  // AwaitAnswers is left out and the loop below runs no frame, so a server answer does not replace
  // the flag each case sets.
  Start();
  for (const Case& c : cases) {
    const std::string label = "flag " + std::to_string(c.flag) + (c.videoReady ? " video" : "") +
                              (c.interstitialReady ? " interstitial" : "");
    // Gives the case a new ad object, whose show count does not include earlier cases.
    Call("TapConsent", 1);
    auto ad = interstitial.ads.back();
    // Readiness carries over from the last ad object: set it either way.
    if (c.interstitialReady) {
      // The helper joins its thread, so the handler has returned before the attempt is made.
      RaiseFromSdkThread(ad->onAdLoaded);
    } else {
      RaiseFromSdkThread(ad->onAdFailedToLoad, std::string("no fill"));
    }
    video.ready = c.videoReady;
    video.readyQueries.clear();
    video.shows.clear();
    SetState("toPrmReqst", c.flag);
    const int before = counter();
    Debug::ClearCapture();

    Call("VideoSendOut");
    const std::string shown = !video.shows.empty() ? "video" : ad->showCount() > 0 ? "interstitial" : "";
    EXPECT_EQ(shown, c.shown) << label;
    // The string above names the video even if both were shown; this check catches that.
    EXPECT_LE(video.shows.size() + ad->showCount(), 1u) << label;
    if (!video.shows.empty()) {
      EXPECT_EQ(video.shows, Strings{"video"}) << label;
    }
    if (ad->showCount() > 0) {
      EXPECT_EQ(ad->shows, Strings{""}) << label << ": no placement tag";
    }
    // Only flag 2 asks the video network.
    EXPECT_EQ(video.readyQueries, c.flag == 2 ? Strings{"video"} : Strings{}) << label;
    EXPECT_EQ(LogLines(), c.log != nullptr ? Strings{c.log} : Strings{}) << label;
    // A counter of 3 wraps to 0, which is where the rate prompt falls due.
    EXPECT_EQ(counter(), (before + 1) % 4) << label << ": every attempt counts";
    // Showing leaves readiness to the network's shown event.
    EXPECT_EQ(State("interstitialReady"), c.interstitialReady) << label;
  }
}

TEST_F(AdsLoopTest, RateUsComesEveryFourthAttemptOfAllRhythmsTogether) {
  StartLooping();
  scenario->Seconds(5.0f);
  Call("LoopVonta");  // a second rhythm, 5 s behind the first: attempts at 15, 20, 30, 35 s
  // Ends at 34.9 s: the attempts at 15, 20 and 30 s are done and the fourth is just ahead.
  scenario->Seconds(29.9f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 3);
  EXPECT_FALSE(Shown("RateUs"));
  scenario->Seconds(0.2f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 4);
  EXPECT_TRUE(Shown("RateUs"));
  EXPECT_EQ(counter(), 0);
  EXPECT_EQ(State("isRateUS"), 0);

  // Dismissed by scene data; the eighth attempt (65 s) shows it again.
  scenario->Object("VontaAds/Canvas/RateUs").SetActive(false);
  // Ends at 64.9 s, after three more attempts at 45, 50 and 60 s.
  scenario->Seconds(29.8f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 7);
  EXPECT_FALSE(Shown("RateUs"));
  scenario->Seconds(0.2f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 8);
  EXPECT_TRUE(Shown("RateUs"));
}

TEST_F(AdsLoopTest, RateUsNeverShowsOnceRated) {
  store.SetInt("isRateUS", 1);
  StartLooping();
  // Eight attempts fit, from 15 to 120 s, so the prompt falls due at the fourth and the eighth and
  // is held back both times.
  scenario->Seconds(125.0f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 8);
  EXPECT_FALSE(Shown("RateUs"));
  EXPECT_EQ(State("isRateUS"), 1);
}

TEST_F(AdsLoopTest, StopCancelsEveryRhythmAndALaterLoopStartsAfresh) {
  StartLooping();
  // Started together with the first rhythm, so both attempt at 15 s and leave two lines.
  Call("LoopVonta");
  scenario->Seconds(15.1f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 2);
  Call("LoopVontaStop");
  EXPECT_FALSE(ads().IsInvoking("VideoSendOut"));
  scenario->Seconds(60.0f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 2);

  Call("LoopVonta");
  // The first attempt comes a full 15 s after the new start; nothing of the old timing is left.
  scenario->Seconds(14.9f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 2);
  scenario->Seconds(0.2f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 3);
}

TEST_F(AdsLoopTest, ARunningLoopFollowsTheFlagOfEachNewAnswer) {
  StartLooping();
  // This route waits for releaseHeld, so the loop can be watched between the request and its
  // answer.
  SetState("flagRequestAddress", server.Url("/held"));
  Call("TapConsent", 1);
  scenario->Seconds(15.1f);  // the new answer is still unread: flag 0
  EXPECT_EQ(Count("РЕКЛАМА = 2") + Count("РЕКЛАМА = 3"), 0);
  EXPECT_EQ(counter(), 1);
  releaseHeld = true;
  AwaitAnswers();
  EXPECT_EQ(State("toPrmReqst"), 3);
  // Takes the running loop past its attempt at 30 s, which now follows flag 3 and so leaves the
  // video network unasked.
  scenario->Seconds(15.0f);
  EXPECT_EQ(Count("РЕКЛАМА = 3"), 1);
  EXPECT_TRUE(video.readyQueries.empty());
}

TEST_F(AdsLoopTest, UnsetPromptEndsTheAttemptBeforeItsAdvert) {
  StartLooping();
  video.ready = true;
  SetState("rateUsObj", nullptr);
  // At 3 the next attempt is the fourth, so it reaches for the unset prompt. Call turns the script
  // error into one log line.
  SetState("counterGetRateUs", 3);
  Call("VideoSendOut");
  EXPECT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("'rateUsObj' is not set"));
  EXPECT_TRUE(video.shows.empty());
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 0);
  // The counter wraps before the prompt is touched, so the failed attempt still counts.
  EXPECT_EQ(counter(), 0);
}

TEST_F(AdsLoopTest, RatingIsKeptAcrossARestartInTheSettingsFile) {
  TempFolder folder;
  ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
  // The settings file is a different store from the one SetUp filled, so this value is written
  // again.
  PlayerPrefs::SetInt("isShowedGdprPanelInt", 1);
  StartLooping();
  SetState("counterGetRateUs", 3);
  Call("VideoSendOut");
  ASSERT_TRUE(Shown("RateUs"));
  Call("RateUsHere");
  EXPECT_FALSE(Shown("RateUs"));
  EXPECT_EQ(State("isRateUS"), 1);
  EXPECT_EQ(opener.opened(), Strings{"https://tumble.example/rate"});

  // The old scene is destroyed before its store closes, and reopening the folder makes the second
  // run read the rating from the file.
  scenario.reset();
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
  StartLooping();
  EXPECT_FALSE(Shown("AgeCheck"));
  // Covers the attempts at 15, 30, 45 and 60 s, the fourth being the one that would bring the
  // prompt.
  scenario->Seconds(60.1f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 4);
  EXPECT_FALSE(Shown("RateUs"));
  EXPECT_EQ(State("isRateUS"), 1);
  PlayerPrefs::Close();
}

TEST_F(AdsLoopTest, ASecondControllerRemovesItselfAndDoesNothingElse) {
  StartLooping();
  VontaAds* first = &ads();
  scenario->runner().LoadScene("ads_demo");
  scenario->Frames(1);  // the switch: the new scene's controller is created and asks to go
  scenario->Frames(1);
  // Lets any request of the second controller arrive before the hits are counted.
  AwaitAnswers();

  const auto controllers = scenario->scene().FindObjectsByType<VontaAds>();
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(controllers[0], first) << "the first controller survives the scene change";
  EXPECT_TRUE(VontaAds::vontaAds == first);
  // One of each is the first controller's own work; a second request, ad, consent or metadata
  // entry would come from the newcomer.
  EXPECT_EQ(server.hits, 1);
  EXPECT_EQ(interstitial.ads.size(), 1u);
  EXPECT_EQ(interstitial.consents.size(), 1u);
  EXPECT_EQ(video.metaData().size(), 1u);
  EXPECT_EQ(Debug::CountErrors(), 0u);
  // Its loop goes on in the new scene.
  scenario->Seconds(15.0f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 1);
}

}  // namespace
}  // namespace tumble::test
