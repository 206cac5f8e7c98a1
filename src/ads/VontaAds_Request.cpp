#include <memory>

#include "ads/VontaAds.h"
#include "platform/core/Debug.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/JsonNode.h"

namespace tumble {

Task VontaAds::RequestForAds() {
  const std::shared_ptr<HttpRequest> request = HttpRequest::Get(flagRequestAddress);
  co_await Done(*request);

  if (request->transportError()) {
    toPrmReqst = 0;
    Debug::Log("FAILED");
    Debug::LogWarning("flag request: " + request->error());
  } else {
    Debug::Log("USPEH!");
    getString = request->body();
    // Text that is not JSON, or JSON that is not an object, ends the task here with an
    // error line; the flag keeps the 0 the consent step set.
    toPrmReqst = JsonNode::Parse(getString)["requtovonta"].AsInt();
  }
  if (toPrmReqst == 2) LoopVonta();
}

}  // namespace tumble
