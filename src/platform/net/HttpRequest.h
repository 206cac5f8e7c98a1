#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/tasks/Transfer.h"

namespace tumble {

// One HTTP GET, driven by HttpClient::Poll on the main thread (not thread-safe).
// Only http:// and https:// addresses are ever requested; anything else ends at once as a
// failure, so game code can treat every outcome the same way:
//   auto req = HttpRequest::Get(url); co_await Done(*req); if (req->succeeded()) ...
// Code that reads whatever the server said, error pages included, asks transportError()
// instead of succeeded().
class HttpRequest : public Transfer {
 public:
  // Never blocks: the transfer moves forward only when HttpClient::Poll runs.
  static std::shared_ptr<HttpRequest> Get(const std::string& address);

  ~HttpRequest() override;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  bool IsDone() const override { return done_; }
  // A 2xx answer whose body arrived whole and within the size bound.
  bool succeeded() const { return succeeded_; }
  // Ended without a whole HTTP answer: a refused address, a failed name lookup or
  // connection, the client's own timeout, a body aborted, cut short or over the size bound.
  // An answer of any status, a 404 page included, is not a transport error.
  bool transportError() const { return done_ && !answered_; }
  // 0 when no answer came (refused address, unreachable host, timeout).
  long statusCode() const { return statusCode_; }
  // Kept for 2xx and for other statuses (servers explain errors there); emptied when the
  // body itself is untrustworthy (truncated, too large, cut off by a timeout).
  const std::string& body() const { return body_; }
  const std::string& error() const { return error_; }
  const std::string& address() const { return address_; }

 private:
  friend class HttpClient;

  explicit HttpRequest(std::string address);
  // Hands a checked address to the transport: curl on the desktop (HttpRequest_Curl.cpp),
  // the browser's fetch in the page (HttpRequest_Fetch.cpp).
  static void Start(const std::shared_ptr<HttpRequest>& request);
  // False, and nothing kept, once the body would pass maxBodyBytes_.
  bool AppendBody(const char* data, std::size_t bytes);
  void Fail(std::string error);
  // Called once the transport is finished with the transfer; result is a CURLcode on the
  // desktop, an HTTP status in the browser.
  void Finish(int result);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

  std::string address_;
  void* easy_ = nullptr;  // CURL* (emscripten_fetch_t* in the browser); their headers stay out of here
  std::size_t maxBodyBytes_ = 0;
  bool tooLarge_ = false;
  bool done_ = false;
  bool succeeded_ = false;
  bool answered_ = false;
  long statusCode_ = 0;
  std::string body_;
  std::string error_;
  std::array<char, 256> curlError_{};
  // The browser's fetch reports a timeout as no answer at all; the time tells them apart.
  std::chrono::steady_clock::time_point startedAt_;
};

}  // namespace tumble
