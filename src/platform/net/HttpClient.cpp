/*
 * Drives libcurl transfers through one multi handle. Add registers a request's easy handle with
 * curl and stores the request in active_, which keeps it alive while curl works on it. Poll
 * advances the transfers, matches finished handles back to their requests and calls Finish once
 * the entry has left active_.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <utility>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace tumble {

HttpClient& HttpClient::Instance() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() {
  // Once per process, before any other curl call; the function-local static makes it so.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  for (auto& [easy, request] : active_) {
    curl_multi_remove_handle(multi_, easy);
    request->Finish(CURLE_ABORTED_BY_CALLBACK);
  }
  active_.clear();
  if (multi_) curl_multi_cleanup(multi_);
  curl_global_cleanup();
}

bool HttpClient::Add(std::shared_ptr<HttpRequest> request) {
  if (!multi_ || curl_multi_add_handle(multi_, request->easy_) != CURLM_OK) return false;
  active_.emplace(request->easy_, std::move(request));
  return true;
}

void HttpClient::Poll() {
  if (!multi_ || active_.empty()) return;
  int running = 0;
  const CURLMcode performed = curl_multi_perform(multi_, &running);
  if (performed != CURLM_OK) {
    // The multi handle is unusable; end everything rather than leave tasks waiting forever.
    auto stranded = std::move(active_);
    // Emptied before the first Finish, so a request added from there cannot disturb the loop
    // below.
    active_.clear();
    for (auto& [easy, request] : stranded) {
      curl_multi_remove_handle(multi_, easy);
      request->Finish(CURLE_FAILED_INIT);
    }
    return;
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    auto found = active_.find(easy);
    // Must follow the reading of the result, because curl invalidates the message once its handle
    // is removed.
    curl_multi_remove_handle(multi_, easy);
    if (found == active_.end()) continue;
    std::shared_ptr<HttpRequest> request = std::move(found->second);
    active_.erase(found);
    request->Finish(result);
  }
}

bool HttpClient::PollUntilIdle(double maxSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(maxSeconds);
  while (true) {
    Poll();
    if (active_.empty()) return true;
    // Tested after Poll, so even maxSeconds 0 gives one pass; a wait lasts up to 20 ms, so the
    // return can come about that much late.
    if (Clock::now() >= deadline) return false;
    curl_multi_poll(multi_, nullptr, 0, 20, nullptr);
  }
}

}  // namespace tumble
