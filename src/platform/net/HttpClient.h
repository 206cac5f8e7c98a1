#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace tumble {

class HttpRequest;

// The one curl multi handle every HttpRequest runs on (in the browser, the page's fetches).
// Main thread only: the app calls Poll once per frame before the scene frame, so tasks
// awaiting a request resume in the same frame its answer is read.
class HttpClient {
 public:
  static HttpClient& Instance();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Moves every transfer forward without waiting and ends the ones curl has finished.
  void Poll();
  // For tests and tools: polls, sleeping briefly on the sockets in between, until nothing
  // is in flight (true) or maxSeconds have gone by (false).
  bool PollUntilIdle(double maxSeconds);
  std::size_t ActiveCount() const { return active_.size(); }

  // Apply to requests started afterwards.
  double timeoutSeconds() const { return timeoutSeconds_; }
  void SetTimeoutSeconds(double seconds) { timeoutSeconds_ = seconds; }
  std::size_t maxBodyBytes() const { return maxBodyBytes_; }
  void SetMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }

  static constexpr double kDefaultTimeoutSeconds = 10.0;
  static constexpr std::size_t kDefaultMaxBodyBytes = 1024 * 1024;

 private:
  friend class HttpRequest;

  HttpClient();
  ~HttpClient();
  // Takes over request's easy handle; false if curl would not accept it.
  bool Add(std::shared_ptr<HttpRequest> request);

  void* multi_ = nullptr;  // CURLM*
  std::unordered_map<void*, std::shared_ptr<HttpRequest>> active_;
  double timeoutSeconds_ = kDefaultTimeoutSeconds;
  std::size_t maxBodyBytes_ = kDefaultMaxBodyBytes;
};

}  // namespace tumble
