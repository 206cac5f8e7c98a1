#include "platform/net/HttpRequest.h"

#include <optional>
#include <utility>

#include "platform/system/WebAddress.h"

namespace tumble {

HttpRequest::HttpRequest(std::string address) : address_(std::move(address)) {}

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& address) {
  std::shared_ptr<HttpRequest> request(new HttpRequest(address));
  // The rule the system browser's addresses follow: http or https, a host, no spaces or control
  // characters (curl would otherwise be handed an address other than the one a log line shows).
  if (const std::optional<std::string> why = WebAddress::WhyRefused(address)) {
    request->Fail("refused address (" + *why + "): " + WebAddress::Printable(address));
    return request;
  }
  Start(request);
  return request;
}

bool HttpRequest::AppendBody(const char* data, std::size_t bytes) {
  if (body_.size() + bytes > maxBodyBytes_) {
    tooLarge_ = true;
    return false;
  }
  body_.append(data, bytes);
  return true;
}

void HttpRequest::Fail(std::string error) {
  error_ = std::move(error);
  succeeded_ = false;
  done_ = true;
}

}  // namespace tumble
