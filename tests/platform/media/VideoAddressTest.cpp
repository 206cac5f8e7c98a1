/*
 * Checks how VideoAddress::Resolve turns an address into something to open: web addresses come
 * back unchanged, paths and file addresses become plain paths, and other schemes are refused with
 * a reason.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/media/VideoAddress.h"

namespace tumble {
namespace {

TEST(MediaAddressTest, WebAddressesStayFilesResolveAndOtherSchemesAreRefused) {
  const struct {
    const char* address;
    const char* opens;  // nullptr: refused
  } cases[] = {
      {"http://127.0.0.1:8780/bars.mp4", "http://127.0.0.1:8780/bars.mp4"},
      {"HTTPS://example.test/a.mp4", "HTTPS://example.test/a.mp4"},
      {"videos/bars.mp4", "/game/assets/videos/bars.mp4"},
      {"/tmp/clip.mp4", "/tmp/clip.mp4"},
      {"file:///tmp/My%20Clip.mp4", "/tmp/My Clip.mp4"},
      {"file://localhost/tmp/clip.mp4", "/tmp/clip.mp4"},
      {"file:videos/bars.mp4", "/game/assets/videos/bars.mp4"},
      {"file://elsewhere/tmp/clip.mp4", nullptr},
      {"file:///tmp/%zz.mp4", nullptr},
      {"concat:/tmp/a.mp4|/etc/passwd", nullptr},
      {"data:video/mp4;base64,AAAA", nullptr},
      {"pipe:0", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string why;
    const std::optional<std::string> resolved = VideoAddress::Resolve(c.address, "/game/assets", &why);
    // A refusal has to come with a reason as well as no result.
    if (c.opens == nullptr) {
      EXPECT_FALSE(resolved) << c.address << " gave " << resolved.value_or("");
      EXPECT_FALSE(why.empty()) << c.address;
    } else {
      // On an unexpected refusal the reason takes the place of the result, so the failure message
      // shows why.
      EXPECT_EQ(resolved.value_or("(refused: " + why + ")"), c.opens) << c.address;
    }
  }
  std::string why;
  EXPECT_FALSE(VideoAddress::Resolve("videos/bars.mp4", "", &why));
  EXPECT_NE(why.find("assets folder"), std::string::npos);
  // The comma operator finishes Resolve first, so the text searched is the reason from this very
  // call. It must name the refused scheme.
  EXPECT_NE((VideoAddress::Resolve("concat:a|b", "/game", &why), why).find("'concat:'"), std::string::npos);
}

}  // namespace
}  // namespace tumble
