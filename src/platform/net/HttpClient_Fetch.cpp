// In the page, the browser moves every transfer forward itself and HttpRequest_Fetch.cpp's
// callback ends each one between two frames, before the next frame's Poll; tasks awaiting
// it resume in that frame's task pass, as on the desktop.
#include <utility>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"

namespace tumble {

HttpClient& HttpClient::Instance() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

bool HttpClient::Add(std::shared_ptr<HttpRequest> request) {
  active_.emplace(request->easy_, std::move(request));
  return true;
}

void HttpClient::Poll() {}

// A page cannot wait: it reports whether anything is still in flight.
bool HttpClient::PollUntilIdle(double) { return active_.empty(); }

}  // namespace tumble
