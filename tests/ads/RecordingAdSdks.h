#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/InterstitialAdSdk.h"
#include "platform/ads/VideoAdSdk.h"

namespace tumble::test {

// Stand-ins for the two ad networks that record what the game asked of them. A test raises
// an ad object's events itself, from a thread of its own as the real network does.
class RecordingInterstitialAd final : public InterstitialAd {
 public:
  void LoadAd(AdType) override {
    std::lock_guard lock(mutex);
    loadThreads.push_back(std::this_thread::get_id());
  }
  bool Show(const std::string& placement) override {
    std::lock_guard lock(mutex);
    shows.push_back(placement);
    return true;
  }

  int loads() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(loadThreads.size());
  }
  int showCount() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(shows.size());
  }

  mutable std::mutex mutex;
  std::vector<std::thread::id> loadThreads;
  std::vector<std::string> shows;
};

class RecordingInterstitialSdk final : public InterstitialAdSdk {
 public:
  struct Consent {
    std::string type;
    bool granted;
    std::int64_t timestamp;
    bool operator==(const Consent&) const = default;
  };

  std::shared_ptr<InterstitialAd> CreateInterstitialAd() override {
    ads.push_back(std::make_shared<RecordingInterstitialAd>());
    return ads.back();
  }
  void SetUserConsent(const std::string& consentType, bool granted, std::int64_t timestamp) override {
    consents.push_back({consentType, granted, timestamp});
  }

  std::vector<std::shared_ptr<RecordingInterstitialAd>> ads;
  std::vector<Consent> consents;
};

class RecordingVideoAdSdk final : public VideoAdSdk {
 public:
  void SetMetaData(const AdMetaData& metaData) override { metaData_.push_back(metaData); }
  bool IsReady(const std::string& placement) override {
    readyQueries.push_back(placement);
    return ready;
  }
  void Show(const std::string& placement) override { shows.push_back(placement); }

  // "category.key=value" for each entry of each record, in the order handed over.
  std::vector<std::string> metaData() const {
    std::vector<std::string> out;
    for (const AdMetaData& m : metaData_) {
      for (const auto& [key, value] : m.entries()) out.push_back(m.category() + "." + key + "=" + value);
    }
    return out;
  }

  bool ready = false;
  std::vector<std::string> readyQueries;
  std::vector<std::string> shows;

 private:
  std::vector<AdMetaData> metaData_;
};

}  // namespace tumble::test
