#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ads/RecordingAdSdks.h"
#include "ads/VontaAds.h"
#include "platform/ads/HouseAdSettings.h"
#include "platform/core/Debug.h"
#include "platform/net/HttpClient.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/storage/MemoryKeyValueStore.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/system/RecordingUrlOpener.h"
#include "platform/system/SystemClock.h"
#include "platform/tasks/MainThreadQueue.h"
#include "support/Loopback.h"
#include "support/Scenario.h"

namespace tumble::test {

// The demo scene with the consent and ads prefab, headless, against a real loopback flag
// server and recording ad networks, with settings in memory and the browser recorded.
class AdsFixture : public ::testing::Test {
 protected:
  static constexpr const char* kFlagPath = "/brawlo/brawlo1forvonta";
  static constexpr std::int64_t kNow = 1'700'000'000'123;

  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCapture();
    MainThreadQueue::RunPosted();
    HttpClient::Instance().SetTimeoutSeconds(HttpClient::kDefaultTimeoutSeconds);
    PlayerPrefs::Use(store);
    Application::SetUrlOpener(&opener);
    Application::SetLanguageOverride("en");
    InterstitialAdSdk::Use(&interstitial);
    VideoAdSdk::Use(&video);
    SystemClock::SetSource([] { return kNow; });
    server.server.Get(kFlagPath, [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(answerMutex);
      res.status = answerStatus;
      res.set_content(answerBody, answerType);
    });
    // Promises 100 bytes, sends 12 and drops the connection.
    server.server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
        return offset == 0 && sink.write(R"({"requtovont)", 12);
      });
    });
    // Answers 3 only once the test lets it (or after 5 s).
    server.server.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < 5000 && !releaseHeld; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      res.set_content(R"({"requtovonta": 3})", "application/json");
    });
    server.server.Get("/fast", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"requtovonta": 5})", "application/json");
    });
    // Every route is in place before the server's threads read them.
    server.Start();
  }

  void TearDown() override {
    scenario.reset();
    server.Stop();
    HttpClient::Instance().PollUntilIdle(2.0);
    MainThreadQueue::RunPosted();
    SystemClock::SetSource(nullptr);
    VideoAdSdk::Use(nullptr);
    InterstitialAdSdk::Use(nullptr);
    Application::SetLanguageOverride(std::nullopt);
    Application::SetUrlOpener(nullptr);
    PlayerPrefs::Close();
    HouseAdSettings::Reset();
    Debug::SetEcho(true);
  }

  // What the flag server answers from now on.
  void Answer(const std::string& body, int status = 200, const std::string& type = "application/json") {
    std::lock_guard lock(answerMutex);
    answerBody = body;
    answerStatus = status;
    answerType = type;
  }

  // A start of the game: the scene loads and the controller is created.
  void Start(std::optional<std::string> address = std::nullopt) {
    scenario.reset();
    scenario = std::make_unique<Scenario>(
        sceneName, 1.0f / 60.0f,
        std::vector<Scenario::FieldOverride>{{"VontaAds", "flagRequestAddress", address.value_or(server.Url(kFlagPath))}});
  }
  // Lets every request in flight end, then runs the frame in which its task reads it.
  void AwaitAnswers() {
    ASSERT_TRUE(HttpClient::Instance().PollUntilIdle(5.0));
    scenario->Frames(1);
  }

  VontaAds& ads() { return scenario->Get<VontaAds>("VontaAds"); }
  nlohmann::json State(const std::string& field) { return scenario->Field("VontaAds", "VontaAds", field); }
  void SetState(const std::string& field, const nlohmann::json& value) {
    scenario->SetField("VontaAds", "VontaAds", field, value);
  }
  void Call(const std::string& operation, int argument = 0) {
    const OperationInfo* op = ads().typeInfo()->FindOperation(operation);
    ASSERT_NE(op, nullptr) << operation;
    // As a binding or a delayed call runs it: a script error ends it with one log line.
    Scene::Guard(ads(), operation.c_str(), [&] { op->call(ads(), argument); });
  }
  bool Shown(const std::string& path) { return scenario->Object("VontaAds/Canvas/" + path).activeSelf(); }
  std::shared_ptr<RecordingInterstitialAd> Ad(size_t i) { return interstitial.ads.at(i); }
  // Raises an event of an ad object on a thread of its own, as the network does.
  template <class Event, class... Args>
  static void RaiseFromSdkThread(Event& event, Args... args) {
    std::thread([&event, args...] { event.Raise(args...); }).join();
  }

  // The lines the controller wrote, in order, errors marked.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (const Debug::Entry& e : Debug::Captured()) out.push_back(e.level == LogLevel::Error ? "error: " + e.text : e.text);
    return out;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const Debug::Entry& e : Debug::Captured()) n += e.text == text ? 1 : 0;
    return n;
  }

  MemoryKeyValueStore store;
  RecordingUrlOpener opener;
  RecordingInterstitialSdk interstitial;
  RecordingVideoAdSdk video;
  LoopbackServer server;
  std::atomic<bool> releaseHeld{false};
  std::mutex answerMutex;
  std::string answerBody = R"({"requtovonta": 2})";
  int answerStatus = 200;
  std::string answerType = "application/json";
  // The scene a start loads.
  std::string sceneName = "ads_demo";
  std::unique_ptr<Scenario> scenario;
};

}  // namespace tumble::test
