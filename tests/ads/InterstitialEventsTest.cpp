/*
 * Tests how the controller handles interstitial events that arrive on the SDK's thread. Loaded,
 * shown and failed events change readiness directly, while a close is handed to the main thread,
 * where the next frame reloads the ad. Each consent step replaces the ad object, and from then on
 * events of the old one must have no effect. The last tests raise events after the controller is
 * gone and while objects are being replaced.
 */
#include <atomic>
#include <string>
#include <thread>

#include "ads/AdsFixture.h"

namespace tumble::test {
namespace {

class AdsInterstitialEventsTest : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    // Passes the consent gate, so that Start() already creates the first ad object.
    store.SetInt("isShowedGdprPanelInt", 1);
    Start();
  }
  bool ready() { return State("interstitialReady").get<bool>(); }
};

TEST_F(AdsInterstitialEventsTest, EventsFromTheSdkThreadSetReadiness) {
  auto ad = Ad(0);
  EXPECT_FALSE(ready());
  RaiseFromSdkThread(ad->onAdLoaded);
  EXPECT_TRUE(ready());
  RaiseFromSdkThread(ad->onAdShown);
  EXPECT_FALSE(ready());
  // Makes the ad ready again, so that the failure has something to clear.
  RaiseFromSdkThread(ad->onAdLoaded);
  RaiseFromSdkThread(ad->onAdFailedToLoad, std::string("no fill"));
  EXPECT_FALSE(ready());
  EXPECT_EQ(ad->loads(), 1) << "a failed load is not retried";
}

TEST_F(AdsInterstitialEventsTest, ACloseReloadsTheAdOnTheMainThread) {
  auto ad = Ad(0);
  RaiseFromSdkThread(ad->onAdClosed);
  EXPECT_EQ(ad->loads(), 1) << "nothing is loaded from the SDK's thread";
  scenario->Frames(1);
  ASSERT_EQ(ad->loads(), 2);
  EXPECT_EQ(ad->loadThreads.back(), std::this_thread::get_id());
}

TEST_F(AdsInterstitialEventsTest, AReplacedAdObjectNoLongerReachesTheController) {
  auto old = Ad(0);
  Call("TapConsent", 1);
  auto current = Ad(1);
  RaiseFromSdkThread(old->onAdLoaded);
  EXPECT_FALSE(ready()) << "the old object's load says nothing about the current one";
  RaiseFromSdkThread(current->onAdLoaded);
  RaiseFromSdkThread(old->onAdShown);
  RaiseFromSdkThread(old->onAdFailedToLoad, std::string("no fill"));
  // Both events of the old object would have cleared readiness had they still reached the
  // controller.
  EXPECT_TRUE(ready());

  RaiseFromSdkThread(old->onAdClosed);
  scenario->Frames(2);
  EXPECT_EQ(old->loads(), 1);
  EXPECT_EQ(current->loads(), 1);

  // A close raised before the replacement but handed over after it is dropped too.
  RaiseFromSdkThread(current->onAdClosed);
  // The close above is still waiting for a frame when this step replaces its object. The closed
  // object therefore stays at one load, and the new one has only its own first load.
  Call("TapConsent", 1);
  scenario->Frames(2);
  EXPECT_EQ(current->loads(), 1);
  EXPECT_EQ(Ad(2)->loads(), 1);
}

TEST_F(AdsInterstitialEventsTest, EventsAfterTheControllerIsGoneAreHarmless) {
  auto ad = Ad(0);
  RaiseFromSdkThread(ad->onAdClosed);  // handed over, not yet run
  // Destroys the controller while the close is still queued, so RunPosted() runs the handed-over
  // work without it.
  scenario.reset();
  MainThreadQueue::RunPosted();
  RaiseFromSdkThread(ad->onAdLoaded);
  RaiseFromSdkThread(ad->onAdShown);
  RaiseFromSdkThread(ad->onAdClosed);
  RaiseFromSdkThread(ad->onAdFailedToLoad, std::string("no fill"));
  MainThreadQueue::RunPosted();
  EXPECT_EQ(ad->loads(), 1);
}

TEST_F(AdsInterstitialEventsTest, EventsRacingNewConsentStepsKeepToTheCurrentAd) {
  // The SDK's thread raises the events of every ad object made so far, without pause,
  // while the main thread keeps replacing the object and running frames.
  std::atomic<bool> stop{false};
  // A list separate from interstitial.ads, which the main thread extends during TapConsent without
  // this mutex.
  std::vector<std::shared_ptr<RecordingInterstitialAd>> raised = {Ad(0)};
  std::mutex raisedMutex;
  std::thread sdk([&] {
    while (!stop) {
      std::vector<std::shared_ptr<RecordingInterstitialAd>> ads;
      {
        // Copied under the lock and used outside it, so the main thread is not held up while
        // events are raised. The shared pointers keep the objects alive meanwhile.
        std::lock_guard lock(raisedMutex);
        ads = raised;
      }
      for (const auto& ad : ads) {
        ad->onAdLoaded.Raise();
        ad->onAdShown.Raise();
        ad->onAdClosed.Raise();
      }
    }
  });
  for (int step = 0; step < 30; ++step) {
    Call("TapConsent", step % 2);
    {
      std::lock_guard lock(raisedMutex);
      raised.push_back(interstitial.ads.back());
    }
    scenario->Frames(1);
  }
  stop = true;
  // After the join no other thread raises events, so the frame below can run the closes still
  // waiting, and loadThreads can be read without its lock.
  sdk.join();
  scenario->Frames(1);
  // Written as i + 1 < size() because size() - 1 would wrap around on an empty list. The newest
  // object is left out.
  for (size_t i = 0; i + 1 < interstitial.ads.size(); ++i) {
    for (std::thread::id t : Ad(i)->loadThreads) EXPECT_EQ(t, std::this_thread::get_id()) << "ad " << i;
  }
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

}  // namespace
}  // namespace tumble::test
