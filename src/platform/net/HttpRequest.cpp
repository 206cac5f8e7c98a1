#include "platform/net/HttpRequest.h"

#include <curl/curl.h>

#include <optional>
#include <utility>

#include "platform/net/HttpClient.h"
#include "platform/system/WebAddress.h"

namespace tumble {

static_assert(CURL_ERROR_SIZE <= 256, "curlError_ must hold CURL_ERROR_SIZE bytes");

namespace {

constexpr long kMaxRedirects = 5;

}  // namespace

HttpRequest::HttpRequest(std::string address) : address_(std::move(address)) {}

HttpRequest::~HttpRequest() {
  if (easy_) curl_easy_cleanup(easy_);
}

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& address) {
  std::shared_ptr<HttpRequest> request(new HttpRequest(address));
  // The rule the system browser's addresses follow: http or https, a host, no spaces or control
  // characters (curl would otherwise be handed an address other than the one a log line shows).
  if (const std::optional<std::string> why = WebAddress::WhyRefused(address)) {
    request->Fail("refused address (" + *why + "): " + WebAddress::Printable(address));
    return request;
  }
  HttpClient& client = HttpClient::Instance();  // before curl_easy_init: global init
  CURL* easy = curl_easy_init();
  if (!easy) {
    request->Fail("could not start the request (curl_easy_init failed)");
    return request;
  }
  request->easy_ = easy;
  request->maxBodyBytes_ = client.maxBodyBytes();
  const auto timeoutMs = static_cast<long>(client.timeoutSeconds() * 1000.0);

  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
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
  return request;
}

std::size_t HttpRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<HttpRequest*>(self);
  const std::size_t bytes = size * count;
  if (request->body_.size() + bytes > request->maxBodyBytes_) {
    request->tooLarge_ = true;
    return 0;  // anything but `bytes` makes curl abort the transfer
  }
  request->body_.append(data, bytes);
  return bytes;
}

void HttpRequest::Fail(std::string error) {
  error_ = std::move(error);
  succeeded_ = false;
  done_ = true;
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
