// The desktop's transfers: curl easy handles on HttpClient's multi handle.
#include <curl/curl.h>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"

namespace tumble {

static_assert(CURL_ERROR_SIZE <= 256, "curlError_ must hold CURL_ERROR_SIZE bytes");

namespace {

constexpr long kMaxRedirects = 5;

}  // namespace

HttpRequest::~HttpRequest() {
  if (easy_) curl_easy_cleanup(easy_);
}

void HttpRequest::Start(const std::shared_ptr<HttpRequest>& request) {
  HttpClient& client = HttpClient::Instance();  // before curl_easy_init: global init
  CURL* easy = curl_easy_init();
  if (!easy) {
    request->Fail("could not start the request (curl_easy_init failed)");
    return;
  }
  request->easy_ = easy;
  request->maxBodyBytes_ = client.maxBodyBytes();
  const auto timeoutMs = static_cast<long>(client.timeoutSeconds() * 1000.0);

  curl_easy_setopt(easy, CURLOPT_URL, request->address_.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  // Limiting the protocols in curl as well guards against a scheme the check above missed.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  // Refuses a declared-too-large body before any of it is read; OnBody covers the rest.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request->maxBodyBytes_));
  // Signals are not safe with threads; curl needs this to time out name lookups without them.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tumble");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->curlError_.data());

  if (!client.Add(request)) {
    curl_easy_cleanup(easy);
    request->easy_ = nullptr;
    request->Fail("could not start the request (curl_multi_add_handle failed)");
  }
}

std::size_t HttpRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  const std::size_t bytes = size * count;
  // Anything but `bytes` makes curl abort the transfer.
  return static_cast<HttpRequest*>(self)->AppendBody(data, bytes) ? bytes : 0;
}

void HttpRequest::Finish(int result) {
  const auto code = static_cast<CURLcode>(result);
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  statusCode_ = status;
  std::string detail = curlError_[0] ? std::string(curlError_.data()) : curl_easy_strerror(code);
  curl_easy_cleanup(easy_);
  easy_ = nullptr;

  if (code == CURLE_OK) {
    answered_ = true;
    if (status >= 200 && status < 300) {
      succeeded_ = true;
      done_ = true;
      return;
    }
    Fail("HTTP " + std::to_string(status) + " from " + address_);
    return;
  }

  body_.clear();
  if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
    Fail("response too large (limit " + std::to_string(maxBodyBytes_) + " bytes) from " + address_);
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    Fail("timed out: " + detail);
  } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST) {
    Fail("could not connect (refused or unreachable): " + detail);
  } else if (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING) {
    Fail("truncated or missing response: " + detail);
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    Fail("refused address (only http:// and https:// are allowed): " + detail);
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    Fail("too many redirects: " + detail);
  } else {
    Fail("request failed: " + detail);
  }
}

}  // namespace tumble
