// The page's transfers: the browser's fetch (emscripten_fetch), which the browser runs
// beside the page and ends through a callback between two frames. Redirects are the
// browser's; an address on another host answers only where that host allows it (CORS),
// and a refused one looks like an unreachable host.
#include <emscripten/fetch.h>

#include <chrono>
#include <cstring>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"

namespace tumble {

namespace {

emscripten_fetch_t* FetchOf(void* handle) { return static_cast<emscripten_fetch_t*>(handle); }

}  // namespace

HttpRequest::~HttpRequest() {
  if (easy_) emscripten_fetch_close(FetchOf(easy_));
}

void HttpRequest::Start(const std::shared_ptr<HttpRequest>& request) {
  HttpClient& client = HttpClient::Instance();
  request->maxBodyBytes_ = client.maxBodyBytes();

  emscripten_fetch_attr_t attributes;
  emscripten_fetch_attr_init(&attributes);
  std::strcpy(attributes.requestMethod, "GET");
  attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attributes.timeoutMSecs = static_cast<unsigned>(client.timeoutSeconds() * 1000.0);
  attributes.userData = request.get();
  // Both ends land here; the status tells them apart. The request is alive: the client holds
  // it until this call.
  attributes.onsuccess = attributes.onerror = [](emscripten_fetch_t* fetch) {
    static_cast<HttpRequest*>(fetch->userData)->Finish(fetch->status);
    HttpClient::Instance().active_.erase(fetch);
  };
  request->startedAt_ = std::chrono::steady_clock::now();
  emscripten_fetch_t* fetch = emscripten_fetch(&attributes, request->address_.c_str());
  request->easy_ = fetch;
  if (fetch == nullptr || !client.Add(request)) {
    request->Fail("could not start the request (the browser refused the fetch)");
  }
}

void HttpRequest::Finish(int result) {
  emscripten_fetch_t* fetch = FetchOf(easy_);
  const long status = result;
  statusCode_ = status;
  const bool timedOut = status == 0 && std::chrono::steady_clock::now() - startedAt_ >=
                                           std::chrono::duration<double>(HttpClient::Instance().timeoutSeconds());
  const bool kept = AppendBody(fetch->data, static_cast<std::size_t>(fetch->numBytes));
  emscripten_fetch_close(fetch);
  easy_ = nullptr;
  // An answer of any status, whole and within the bound; status 0 is no answer at all.
  answered_ = status != 0 && kept;

  if (status >= 200 && status < 300 && kept) {
    succeeded_ = true;
    done_ = true;
    return;
  }
  if (!kept) {
    body_.clear();
    Fail("response too large (limit " + std::to_string(maxBodyBytes_) + " bytes) from " + address_);
  } else if (status != 0) {
    Fail("HTTP " + std::to_string(status) + " from " + address_);
  } else if (timedOut) {
    body_.clear();
    Fail("timed out: " + address_);
  } else {
    body_.clear();
    Fail("could not connect (refused, unreachable or not allowed by the host): " + address_);
  }
}

}  // namespace tumble
