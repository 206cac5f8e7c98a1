/*
 * Runs the house interstitial and video SDK singletons against a small canvas scene with one
 * button, checking what the player sees and which events come out. Interstitial events are raised
 * on the SDK's worker thread, while overlays and countdowns move on only when the test runs
 * frames. So a test settles the worker before it reads the log, and runs frames before it looks at
 * the overlay. The SDKs, the settings and the language override are shared by the whole process,
 * so the fixture resets them before and after a test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/AdNetworkStatus.h"
#include "platform/ads/AdsTypes.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/ads/HouseAdSettings.h"
#include "platform/ads/HouseInterstitialAd.h"
#include "platform/ads/HouseInterstitialSdk.h"
#include "platform/ads/HouseVideoAdSdk.h"
#include "platform/core/Time.h"
#include "platform/media/VideoPlayer.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/system/Application.h"
#include "platform/ui/ClickCounter.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIFixture.h"

namespace tumble {
namespace {

// What an ad object raised, and on which thread.
class EventLog {
 public:
  // The handlers keep a bare pointer to this log, so the log must outlive the last event the ad
  // raises: tests declare it before the ad and settle the worker before they end. Listening has to
  // come before LoadAd, or the load's outcome could be missed.
  void Listen(InterstitialAd& ad) {
    ad.onAdLoaded.Subscribe([this] { Add("loaded"); });
    ad.onAdShown.Subscribe([this] { Add("shown"); });
    ad.onAdClosed.Subscribe([this] { Add("closed"); });
    ad.onAdFailedToLoad.Subscribe([this](const std::string& why) { Add("failed: " + why); });
  }
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  // An empty log passes, so this says something only next to a check of names().
  bool AllOn(std::thread::id thread) const {
    std::lock_guard lock(mutex_);
    for (std::thread::id t : threads_) {
      if (t != thread) return false;
    }
    return true;
  }

 private:
  // Runs on whichever thread raised the event, hence the lock and the thread id taken here. Both
  // lists grow under one lock, so entry i of one belongs to entry i of the other.
  void Add(const std::string& name) {
    std::lock_guard lock(mutex_);
    names_.push_back(name);
    threads_.push_back(std::this_thread::get_id());
  }

  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  std::vector<std::thread::id> threads_;
};

using Events = std::vector<std::string>;

class AdsHouseSdkTest : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    RegisterAdsTypes();
    Time::Reset();
    HouseAdSettings::Reset();
    // With no delay a load is due at once; the one-second and two-second values below are what the
    // tests' frame counts are worked out from.
    HouseAdSettings::Current().loadDelaySeconds = 0.0;
    HouseAdSettings::Current().closeDelaySeconds = 1.0f;
    HouseAdSettings::Current().videoSeconds = 1.0f;
    HouseAdSettings::Current().videoReloadSeconds = 2.0f;
    sdk().Reset();
    video().Reset();
    Application::SetLanguageOverride("en");
    // The game's own screen, under where the advert shows.
    Load(CanvasWith(Box("Counter", 0, 0, 10, 10, R"({"type": "Text"}, {"type": "ClickCounter", "label": "Canvas/Counter"})") +
                    "," +
                    Box("Play", 540, 320, 200, 80,
                        R"({"type": "Image"}, {"type": "Button", "onClick": {"target": "Canvas/Counter",
                            "component": "ClickCounter", "operation": "Increment", "argument": 1}})")));
  }
  void TearDown() override {
    // Drains the worker first, so that a job this test queued does not run while the settings and
    // SDKs are being reset.
    sdk().worker().WaitIdle(2.0);
    HouseAdSettings::Reset();
    sdk().Reset();
    video().Reset();
    Application::SetLanguageOverride(std::nullopt);
    UIFixture::TearDown();
  }

  static HouseInterstitialSdk& sdk() { return HouseInterstitialSdk::Instance(); }
  static HouseVideoAdSdk& video() { return HouseVideoAdSdk::Instance(); }
  // A void function because ASSERT_TRUE returns from the function it stands in; a timeout is
  // recorded as a failure here, and the caller carries on.
  static void Settle() { ASSERT_TRUE(sdk().worker().WaitIdle(2.0)); }

  // Returns once the load has finished, whether or not it worked: with no creatives the ad comes
  // back unloaded and the log holds the reason.
  std::shared_ptr<HouseInterstitialAd> LoadedAd(EventLog& log) {
    auto ad = std::static_pointer_cast<HouseInterstitialAd>(sdk().CreateInterstitialAd());
    log.Listen(*ad);
    ad->LoadAd(AdType::Automatic);
    Settle();
    return ad;
  }
  void Click(const std::string& path) {
    // The click is just queued here; the frame that follows delivers it.
    Input::System().QueueClick(path);
    Frame();
  }
  int plays() { return Get<ClickCounter>("Canvas/Counter")->count; }
  GameObject* overlay() { return scene().Find("House Ad"); }
  // Adding 0.5 before the cast rounds to the nearest frame, so a quotient of 29.999 gives 30
  // frames, not 29.
  void SecondsOfFrames(float seconds) { Frames(static_cast<int>(seconds / kDt + 0.5f)); }
};

TEST_F(AdsHouseSdkTest, InterstitialLoadsOnTheSdkThreadAfterTheDelay) {
  HouseAdSettings::Current().loadDelaySeconds = 0.15;
  EventLog log;
  auto ad = std::static_pointer_cast<HouseInterstitialAd>(sdk().CreateInterstitialAd());
  log.Listen(*ad);
  // Read before LoadAd, so the measured span holds the whole delay and the lower bound stands
  // however slow the machine is.
  const auto started = std::chrono::steady_clock::now();
  ad->LoadAd(AdType::Automatic);
  EXPECT_FALSE(ad->loaded());
  Settle();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
  EXPECT_EQ(log.names(), Events{"loaded"});
  EXPECT_TRUE(log.AllOn(sdk().worker().threadId()));
  EXPECT_NE(sdk().worker().threadId(), std::this_thread::get_id());
  EXPECT_TRUE(ad->loaded());
}

TEST_F(AdsHouseSdkTest, LoadFailsOnTheSdkThreadWhenThereIsNothingToShow) {
  sdk().SetCreatives({});
  EventLog log;
  auto ad = LoadedAd(log);
  EXPECT_EQ(log.names(), Events{"failed: no house ads to show"});
  EXPECT_TRUE(log.AllOn(sdk().worker().threadId()));
  EXPECT_FALSE(ad->Show());
  EXPECT_EQ(overlay(), nullptr);
}

TEST_F(AdsHouseSdkTest, ALaterLoadSupersedesOneUnderWay) {
  HouseAdSettings::Current().loadDelaySeconds = 0.05;
  EventLog log;
  auto ad = std::static_pointer_cast<HouseInterstitialAd>(sdk().CreateInterstitialAd());
  log.Listen(*ad);
  ad->LoadAd(AdType::Automatic);
  // Issued while the first load is still waiting out its 0.05 s, so a single "loaded" must come of
  // the two calls.
  ad->LoadAd(AdType::Automatic);
  Settle();
  EXPECT_EQ(log.names(), Events{"loaded"});
}

TEST_F(AdsHouseSdkTest, ShownAdCoversTheGameUntilItsCloseControlIsPressed) {
  EventLog log;
  auto ad = std::static_pointer_cast<HouseInterstitialAd>(sdk().CreateInterstitialAd());
  log.Listen(*ad);
  EXPECT_FALSE(ad->Show()) << "nothing loaded yet";
  ad->LoadAd(AdType::Automatic);
  Settle();

  ASSERT_TRUE(ad->Show());
  EXPECT_FALSE(ad->Show()) << "one at a time";
  Settle();
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay()->GetComponent<Canvas>()->sortOrder, HouseAdOverlay::kSortOrder);
  EXPECT_EQ(scene().Find("House Ad/Card/Title")->GetComponent<Text>()->text, "New skin: Lava");
  EXPECT_EQ(sdk().adsShown(), 1);

  // The same press is repeated after the ad closes and then counts, which shows that the overlay
  // stopped this one and not a dead button.
  Click("Canvas/Play");
  EXPECT_EQ(plays(), 0) << "the advert lets a press through to the game";
  SecondsOfFrames(0.5f);
  EXPECT_FALSE(scene().Find("House Ad/Card/Close")->activeSelf());
  // Half of the one-second close delay is left, and it reads as 1, not 0.
  EXPECT_EQ(scene().Find("House Ad/Card/Countdown")->GetComponent<Text>()->text, "1");
  // 0.5 + 0.55 s takes the ad just past its one-second close delay.
  SecondsOfFrames(0.55f);
  ASSERT_TRUE(scene().Find("House Ad/Card/Close")->activeSelf());
  Frames(60);
  EXPECT_NE(overlay(), nullptr) << "closed without a press";

  Click("House Ad/Card/Close");
  Settle();
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(log.names(), (Events{"loaded", "shown", "closed"}));
  EXPECT_TRUE(log.AllOn(sdk().worker().threadId()));
  Click("Canvas/Play");
  EXPECT_EQ(plays(), 1);
  EXPECT_FALSE(ad->Show()) << "a shown ad must load again";
}

TEST_F(AdsHouseSdkTest, AdsCloseByThemselvesWhenSetTo) {
  HouseAdSettings::Current().autoCloseAfterSeconds = 0.5f;
  EventLog log;
  auto ad = LoadedAd(log);
  ASSERT_TRUE(ad->Show());
  // The automatic close counts from the end of the close delay: 1.0 + 0.5 = 1.5 s. The overlay
  // must still be there at 1.4 s and be gone at 1.6 s.
  SecondsOfFrames(1.4f);
  EXPECT_NE(overlay(), nullptr);
  SecondsOfFrames(0.2f);
  Settle();
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(log.names(), (Events{"loaded", "shown", "closed"}));
}

TEST_F(AdsHouseSdkTest, VideoIsReadyExceptWhileItShowsAndReloads) {
  Application::SetLanguageOverride("ru");
  EXPECT_TRUE(video().IsReady("video"));
  EXPECT_FALSE(video().IsReady("rewarded"));

  video().Show("video");
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(scene().Find("House Ad/Card/Title")->GetComponent<Text>()->text, "Tumble: трейлер");
  EXPECT_FALSE(video().IsReady("video"));
  // A second Show while the video is up changes nothing, so the count stays at 1.
  video().Show("video");
  EXPECT_EQ(video().videosShown(), 1);

  auto* clip = scene().Find("House Ad/Card/Art/Clip")->GetComponent<VideoPlayer>();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->url, "videos/rings.mp4");
  SecondsOfFrames(0.2f);
  // The clip's worker runs in real time, not in frames, so the test waits for it before it expects
  // playback. The frames on both sides add up to 0.5 s of a one-second video, hence the
  // half-filled bar below.
  ASSERT_TRUE(clip->WaitForWorker(5.0));
  SecondsOfFrames(0.3f);
  EXPECT_TRUE(clip->isPlaying()) << clip->error();
  EXPECT_NE(clip->texture(), nullptr) << "the card shows the clip's picture";
  EXPECT_NEAR(scene().Find("House Ad/Card/Art/Playing")->GetComponent<Image>()->fillAmount, 0.5f, 0.05f);
  EXPECT_FALSE(scene().Find("House Ad/Card/Close")->activeSelf()) << "the trailer closes once played";
  SecondsOfFrames(0.55f);
  Click("House Ad/Card/Close");
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_FALSE(video().IsReady("video"));
  // The reload takes 2 s from the close, and the extra 0.05 s steps past that edge.
  SecondsOfFrames(2.05f);
  EXPECT_TRUE(video().IsReady("video"));
}

TEST_F(AdsHouseSdkTest, StatusShowsWhatTheNetworksWereTold) {
  Component* status = scene().CreateGameObject("Ads").AddComponent<AdNetworkStatus>();
  // Reads the fields by name through reflection, so a renamed field breaks this test at run time,
  // not when it is built.
  auto field = [&](const char* name) { return status->typeInfo()->FindField(name)->get(*status); };
  EXPECT_EQ(field("consentTimestamp"), "");

  sdk().SetUserConsent("pas", true, 1500);
  AdMetaData first("gdpr");
  first.Set("consent", "true");
  video().SetMetaData(first);
  AdMetaData second("gdpr");
  second.Set("consent", "false");
  video().SetMetaData(second);

  EXPECT_EQ(field("consentType"), "pas");
  EXPECT_EQ(field("consentGranted"), true);
  EXPECT_EQ(field("consentTimestamp"), "1500");
  // The second "gdpr" entry replaces the first instead of being added to it.
  EXPECT_EQ(field("videoMetaData"), "gdpr.consent=false");
  EXPECT_EQ(field("videoReady"), true);
}

}  // namespace
}  // namespace tumble
