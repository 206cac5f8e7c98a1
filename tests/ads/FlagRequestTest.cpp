/*
 * Tests the request that fetches the ad flag: how each kind of answer or failure becomes a number,
 * what is logged on the way, and when the advert loop starts. The key stored in SetUp() passes the
 * consent gate, so Start() goes straight on to the request. A test chooses the answer or address
 * first, starts, and then runs frames until the answer has been read. Only a flag of 2 is expected
 * to start the loop.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsFixture.h"

namespace tumble::test {
namespace {

class AdsFlagRequestTest : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    store.SetInt("isShowedGdprPanelInt", 1);
  }

  // The fixed texts of the request and the start of any error line, in order.
  std::vector<std::string> RequestLog() const {
    std::vector<std::string> out;
    for (const Debug::Entry& e : Debug::Captured()) {
      if (e.level == LogLevel::Error) {
        out.push_back("error");
      } else if (e.text == "USPEH!" || e.text == "FAILED") {
        out.push_back(e.text);
      }
    }
    return out;
  }
};

TEST_F(AdsFlagRequestTest, AnswersSetTheFlagAndOnlyTwoStartsTheLoop) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string address;  // empty: the flag server
    int flag;
    std::vector<std::string> log;
    // Null for rows that expect no error line.
    const char* errorText;
  };
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + kFlagPath;
  const std::string html = "<html><body><h1>404 Not Found</h1></body></html>";
  const std::vector<std::string> answered = {"USPEH!"};
  const std::vector<std::string> answeredThenError = {"USPEH!", "error"};
  const std::vector<std::string> failed = {"FAILED"};
  // Text holding a number counts as that number, and 2.9 loses its fraction and becomes 2. A
  // number too large for an int such as 1e12, a boolean or a missing member gives 0 without an
  // error. JSON that is not an object, or text that is not JSON, logs an error and also leaves 0.
  const Case cases[] = {
      {"two", R"({"requtovonta": 2})", 200, "", 2, answered, nullptr},
      {"three", R"({"requtovonta": 3})", 200, "", 3, answered, nullptr},
      {"text two", R"({"requtovonta": "2"})", 200, "", 2, answered, nullptr},
      {"fraction", R"({"requtovonta": 2.9})", 200, "", 2, answered, nullptr},
      {"too big", R"({"requtovonta": 1e12})", 200, "", 0, answered, nullptr},
      {"boolean", R"({"requtovonta": true})", 200, "", 0, answered, nullptr},
      {"empty object", "{}", 200, "", 0, answered, nullptr},
      {"other member", R"({"other": 2})", 200, "", 0, answered, nullptr},
      {"bare number", "2", 200, "", 0, answeredThenError, "cannot look up \"requtovonta\" in a number"},
      {"array", "[2]", 200, "", 0, answeredThenError, "cannot look up \"requtovonta\" in an array"},
      {"not json", "requtovonta=2", 200, "", 0, answeredThenError, "not JSON"},
      {"404 page", html, 404, "", 0, answeredThenError, "not JSON"},
      {"refused", "", 200, refused, 0, failed, nullptr},
      {"closed mid-body", "", 200, server.Url("/cut"), 0, failed, nullptr},
  };
  for (const Case& c : cases) {
    Answer(c.body, c.status, c.status == 200 ? "application/json" : "text/html");
    // An empty address becomes no value, which leaves the choice of the flag server to Start().
    Start(c.address.empty() ? std::nullopt : std::optional<std::string>(c.address));
    EXPECT_TRUE(RequestLog().empty()) << c.name << ": nothing is read before the answer";
    AwaitAnswers();

    // The order counts: "USPEH!" is logged for any completed transfer, the 404 page included, and
    // the error from reading the body follows it.
    EXPECT_EQ(RequestLog(), c.log) << c.name;
    if (c.errorText != nullptr) {
      EXPECT_TRUE(Debug::Contains(c.errorText)) << c.name << ": " << LogLines().back();
    }
    EXPECT_EQ(State("toPrmReqst"), c.flag) << c.name;
    EXPECT_EQ(ads().IsInvoking("VideoSendOut"), c.flag == 2) << c.name;
    // The body of any answer is kept, an error page's included; a failed transfer keeps none.
    EXPECT_EQ(State("getString"), c.log == failed ? "" : c.body) << c.name;
  }
}

TEST_F(AdsFlagRequestTest, TheLoopStartsOnceFifteenSecondsAfterTheAnswer) {
  Start();
  AwaitAnswers();
  scenario->Seconds(14.9f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 0);
  // 14.9 and 0.2 add up to 15.1 seconds, just past the first turn. Another 15 reach 30.1, just
  // past the second, so a loop started twice would show as a higher count.
  scenario->Seconds(0.2f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 1);
  scenario->Seconds(15.0f);
  EXPECT_EQ(Count("РЕКЛАМА = 2"), 2);
}

TEST_F(AdsFlagRequestTest, TheLaterOfTwoOverlappingAnswersWins) {
  // The first request's answer is held back until the second one's has been read.
  Start(server.Url("/held"));
  // Changed before the second consent step, so that its request goes to /fast while the first
  // still waits at /held.
  SetState("flagRequestAddress", server.Url("/fast"));
  Call("TapConsent", 1);
  // Frames as the game runs them, each reading whatever has arrived by then.
  auto runUntil = [&](auto done) {
    // The limit makes a missing answer fail at the check that follows instead of hanging the test.
    // With 2 ms of sleep per frame it allows at least 4 seconds.
    for (int frame = 0; frame < 2000 && !done(); ++frame) {
      scenario->Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  runUntil([&] { return State("toPrmReqst") == 5; });
  EXPECT_EQ(State("toPrmReqst"), 5);
  releaseHeld = true;
  // The second "USPEH!" shows that the held answer has been read too. Its 3 replaces the 5,
  // because the order of arrival decides, not the order of sending.
  runUntil([&] { return Count("USPEH!") == 2; });
  EXPECT_EQ(State("toPrmReqst"), 3);
  EXPECT_FALSE(ads().IsInvoking("VideoSendOut"));
}

}  // namespace
}  // namespace tumble::test
