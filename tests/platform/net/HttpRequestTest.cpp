/*
 * Runs HttpRequest and the shared HttpClient against a loopback HTTP server whose routes produce
 * errors, redirects, oversized bodies, cut transfers and late answers on purpose. A request to a
 * web address is started with HttpRequest::Get and completed by polling the client, either in
 * Fetch, which polls until nothing is active, or in a loop that polls before each scene frame. The
 * client is one instance shared by the tests, so the fixture puts its timeout and body limit back
 * to the defaults before and after each one.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/tasks/Task.h"
#include "platform/tasks/TaskScheduler.h"
#include "support/Loopback.h"

namespace tumble {
namespace {

using test::ClosedPort;
using test::LoopbackServer;

// gtest builds a new fixture object for each test, so the server is fresh every time, while the
// client's settings live on between tests and have to be reset by hand.
class NetHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client().SetTimeoutSeconds(HttpClient::kDefaultTimeoutSeconds);
    client().SetMaxBodyBytes(HttpClient::kDefaultMaxBodyBytes);
    server.server.Get("/score", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"requtovonta": 2})", "application/json");
    });
    // Sends a body along with the 500, so a test can check that a failed request still keeps what
    // the server wrote.
    server.server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("database down", "text/plain");
    });
    server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.server.Get("/redirect-home", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/score");
    });
    // The first address is an ordinary web address and only the target is not, so this shows
    // whether the client checks the address again at each redirect.
    server.server.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    // Points at itself, so the chain ends only when the client gives up.
    server.server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server.server.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
      // The query picks the size: n=1001 gives 1001 letters. The length is known here, so the
      // server declares it in the header before the body.
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
    });
    // Chunked: no length up front, so only counting the bytes as they come can stop it.
    server.server.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
      // Held in a local and captured by value, because the provider runs after this handler has
      // returned.
      const std::size_t total = std::stoul(req.get_param_value("n"));
      res.set_chunked_content_provider("text/plain", [total](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= total) {
          sink.done();
          return true;
        }
        // The provider is called again with the new offset until done() is reported. With n=1000
        // the pieces are 300, 300, 300 and 100 bytes, so a body over the limit crosses it partway
        // through the transfer.
        const std::string piece(std::min<std::size_t>(300, total - offset), 'y');
        return sink.write(piece.data(), piece.size());
      });
    });
    server.server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      // The first call has offset 0 and sends ten bytes; the next has offset 10 and returns false.
      // The header has promised 100 by then, which is how the client can tell that the body is
      // incomplete.
      res.set_content_provider(100, "text/plain", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;  // drops the connection after 10 of the promised 100 bytes
        return sink.write("0123456789", 10);
      });
    });
    server.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Longer than the 0.2 and 0.3 second timeouts the tests set, so the client has to give up
      // before this answer exists.
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      res.set_content("late", "text/plain");
    });
    server.server.Get("/page404", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html><body>Not here</body></html>", "text/html");
    });
    // Every route is in place before the server's threads read them.
    server.Start();
  }
  void TearDown() override {
    server.Stop();
    // Some tests shorten the timeout or lower the limit; without this their values would stay in
    // the shared client for whatever runs next.
    client().SetTimeoutSeconds(HttpClient::kDefaultTimeoutSeconds);
    client().SetMaxBodyBytes(HttpClient::kDefaultMaxBodyBytes);
  }
  static HttpClient& client() { return HttpClient::Instance(); }

  // Starts a request and polls for up to five seconds. The checks are EXPECT and not ASSERT
  // because a fatal gtest assertion cannot be used in a function that returns a value; after a
  // failure the caller still gets the request to inspect.
  std::shared_ptr<HttpRequest> Fetch(const std::string& address) {
    auto request = HttpRequest::Get(address);
    EXPECT_TRUE(client().PollUntilIdle(5.0)) << address;
    EXPECT_TRUE(request->IsDone()) << address;
    return request;
  }

  LoopbackServer server;
};

TEST_F(NetHttpTest, OkAnswerArrivesWholeAndOnlyThroughPolling) {
  auto request = HttpRequest::Get(server.Url("/score"));
  // Time enough for a loopback answer; without Poll nothing may be read or reported.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(request->IsDone());
  EXPECT_FALSE(request->succeeded());
  // The request stays counted as active until a poll notices its end, however long ago the server
  // answered.
  EXPECT_EQ(client().ActiveCount(), 1u);

  ASSERT_TRUE(client().PollUntilIdle(5.0));
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->succeeded()) << request->error();
  EXPECT_EQ(request->statusCode(), 200);
  EXPECT_EQ(request->body(), R"({"requtovonta": 2})");
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(client().ActiveCount(), 0u);
}

TEST_F(NetHttpTest, ManyRequestsRunSideBySide) {
  std::vector<std::shared_ptr<HttpRequest>> requests;
  // All eight are started before the first poll, so they are outstanding together. Odd indexes ask
  // for /score and even ones for /broken, so an answer handed to the wrong request shows up as 200
  // where 500 is expected, or the reverse.
  for (int i = 0; i < 8; ++i) requests.push_back(HttpRequest::Get(server.Url(i % 2 ? "/score" : "/broken")));
  ASSERT_TRUE(client().PollUntilIdle(5.0));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(requests[i]->succeeded(), i % 2 == 1) << i;
    EXPECT_EQ(requests[i]->statusCode(), i % 2 ? 200 : 500) << i;
  }
}

TEST_F(NetHttpTest, NonSuccessStatusesAreFailuresNamingTheStatus) {
  struct Case {
    const char* path;
    long status;
  };
  for (const Case& c : {Case{"/broken", 500}, Case{"/missing", 404}}) {
    auto request = Fetch(server.Url(c.path));
    EXPECT_FALSE(request->succeeded()) << c.path;
    EXPECT_EQ(request->statusCode(), c.status) << c.path;
    // The error text must contain the status, for example "HTTP 404", so a log line is enough to
    // tell what happened.
    EXPECT_NE(request->error().find("HTTP " + std::to_string(c.status)), std::string::npos) << request->error();
  }
  // The server's explanation stays readable for diagnostics.
  EXPECT_EQ(Fetch(server.Url("/broken"))->body(), "database down");
}

TEST_F(NetHttpTest, ClosedPortFailsWithAClearError) {
  auto request = Fetch("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/score");
  EXPECT_FALSE(request->succeeded());
  // Zero stands for no HTTP answer at all, which keeps this apart from a server that answered with
  // an error status.
  EXPECT_EQ(request->statusCode(), 0);
  EXPECT_NE(request->error().find("could not connect"), std::string::npos) << request->error();
}

TEST_F(NetHttpTest, OtherSchemesAreRefusedWithoutARequest) {
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.port);
  // Most entries name the running server, so a request that got through would be counted there. An
  // address with a leading space or a line break is refused as it stands, not trimmed or cut; a
  // line break sent on would start a new header line.
  const std::vector<std::string> refused = {
      "file:///etc/passwd",
      "ftp://" + hostPort + "/score",
      "javascript:fetch('http://" + hostPort + "/score')",
      "gopher://" + hostPort + "/score",
      "//" + hostPort + "/score",
      hostPort + "/score",
      "",
      " http://" + hostPort + "/score",
      "http://" + hostPort + "/score\r\nX-Injected: 1",
  };
  for (const std::string& address : refused) {
    auto request = HttpRequest::Get(address);
    EXPECT_TRUE(request->IsDone()) << address;  // ends at once: a task's await does not wait
    EXPECT_FALSE(request->succeeded()) << address;
    EXPECT_EQ(request->body(), "") << address;
    EXPECT_NE(request->error().find("refused address"), std::string::npos) << address << ": " << request->error();
    // A refused address never joins the active requests, so there is nothing for a poll to finish.
    EXPECT_EQ(client().ActiveCount(), 0u) << address;
  }
  // Polling and then waiting gives a request started by mistake the time to reach the server
  // before the hits are read. The count must be read before the uppercase address below, which
  // does reach it.
  client().PollUntilIdle(0.2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server.hits.load(), 0);

  // Scheme letters are case-insensitive in addresses, so these are ordinary requests.
  EXPECT_TRUE(Fetch("HTTP://" + hostPort + "/score")->succeeded());
}

TEST_F(NetHttpTest, RedirectsAreFollowedOnlyToWebAddresses) {
  // The redirect target is a bare path, so it has to be resolved against the server that sent it,
  // and the body is that of the final answer.
  auto home = Fetch(server.Url("/redirect-home"));
  EXPECT_TRUE(home->succeeded()) << home->error();
  EXPECT_EQ(home->body(), R"({"requtovonta": 2})");

  auto file = Fetch(server.Url("/redirect-file"));
  EXPECT_FALSE(file->succeeded());
  EXPECT_EQ(file->body(), "");
  EXPECT_NE(file->error().find("refused address"), std::string::npos) << file->error();
}

TEST_F(NetHttpTest, RedirectLoopsEnd) {
  auto request = Fetch(server.Url("/loop"));
  EXPECT_FALSE(request->succeeded());
  // The error must speak of redirects, so running into a timeout would not pass for ending the
  // loop.
  EXPECT_NE(request->error().find("redirects"), std::string::npos) << request->error();
}

TEST_F(NetHttpTest, BodyOverTheLimitFailsWhetherOrNotItsSizeIsDeclared) {
  constexpr std::size_t kLimit = 1000;
  client().SetMaxBodyBytes(kLimit);
  struct Case {
    const char* path;
    std::size_t bytes;
    bool succeeds;
  };
  // The limit is inclusive: 1000 bytes pass and 1001 fail, for a declared length and a chunked
  // body alike. The 50000 byte cases go far beyond the edge.
  for (const Case& c : {Case{"/sized", kLimit, true}, Case{"/sized", kLimit + 1, false},
                        Case{"/sized", 50 * kLimit, false}, Case{"/chunked", kLimit, true},
                        Case{"/chunked", kLimit + 1, false}, Case{"/chunked", 50 * kLimit, false}}) {
    auto request = Fetch(server.Url(std::string(c.path) + "?n=" + std::to_string(c.bytes)));
    const std::string label = std::string(c.path) + " " + std::to_string(c.bytes);
    EXPECT_EQ(request->succeeded(), c.succeeds) << label << ": " << request->error();
    if (c.succeeds) {
      EXPECT_EQ(request->body().size(), c.bytes) << label;
    } else {
      // A body over the limit is dropped entirely, not handed over as its first 1000 bytes.
      EXPECT_EQ(request->body(), "") << label;
      EXPECT_NE(request->error().find("too large"), std::string::npos) << label << ": " << request->error();
    }
  }
}

TEST_F(NetHttpTest, BodyCutShortOfItsDeclaredLengthFails) {
  auto request = Fetch(server.Url("/cut"));
  EXPECT_FALSE(request->succeeded());
  // The ten bytes that did arrive are withheld, so a caller cannot take a partial body for a whole
  // one.
  EXPECT_EQ(request->body(), "");
  EXPECT_NE(request->error().find("truncated"), std::string::npos) << request->error();
}

TEST_F(NetHttpTest, SlowServerBeyondTheTimeoutFails) {
  client().SetTimeoutSeconds(0.2);
  const auto started = std::chrono::steady_clock::now();
  auto request = Fetch(server.Url("/slow"));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_FALSE(request->succeeded());
  EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
  // The server answers after 0.7 seconds, so staying under 0.6 shows that the client stopped by
  // its own 0.2 second timeout.
  EXPECT_LT(took, 0.6);
}

TEST_F(NetHttpTest, TransportErrorsAreToldApartFromAnswersOfAnyStatus) {
  client().SetTimeoutSeconds(0.3);
  client().SetMaxBodyBytes(1000);
  struct Case {
    std::string address;
    bool transportError;
    std::string body;
  };
  // Any complete HTTP answer, even a 404 or 500, is no transport error and keeps its body. A
  // refused address, a failed connection, a cut or late answer and a body over the limit are
  // transport errors with an empty body. The 5000 byte case relies on the 1000 byte limit set
  // above.
  const Case cases[] = {
      {server.Url("/score"), false, R"({"requtovonta": 2})"},
      {server.Url("/page404"), false, "<html><body>Not here</body></html>"},
      {server.Url("/broken"), false, "database down"},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/score", true, ""},
      {server.Url("/cut"), true, ""},
      {server.Url("/slow"), true, ""},
      {server.Url("/sized?n=5000"), true, ""},
      {"ftp://127.0.0.1/score", true, ""},
  };
  for (const Case& c : cases) {
    auto request = Fetch(c.address);
    EXPECT_EQ(request->transportError(), c.transportError) << c.address << ": " << request->error();
    EXPECT_EQ(request->body(), c.body) << c.address;
  }
}

class Fetcher : public Component {
 public:
  std::string address;
  std::shared_ptr<HttpRequest> request;
  std::vector<std::string> log;

  Task FetchScore() {
    // Kept in a member so that the request lives on while the coroutine is suspended and the test
    // can still reach it afterwards.
    request = HttpRequest::Get(address);
    log.push_back("asked@" + std::to_string(Time::frameCount));
    co_await Done(*request);
    log.push_back(request->succeeded() ? "got " + request->body() : "FAILED " + request->error());
  }
};

TEST_F(NetHttpTest, SceneTaskResumesWhenItsRequestEnds) {
  // The expected log says "asked@0", so the frame count left by earlier tests has to be cleared
  // first.
  Time::Reset();
  Debug::ClearCapture();
  SceneRunner runner(std::make_unique<Scene>());
  for (const char* path : {"/score", "/broken"}) {
    auto* fetcher = runner.scene().CreateGameObject(std::string("F") + path).AddComponent<Fetcher>();
    fetcher->address = server.Url(path);
    fetcher->StartTask(fetcher->FetchScore());
  }
  auto fetchers = runner.scene().FindObjectsByType<Fetcher>();
  ASSERT_EQ(fetchers.size(), 2u);

  // The app's order: network first, then the scene frame.
  for (int frame = 0; frame < 500 && runner.scene().tasks().Count() > 0; ++frame) {
    // Polling first lets a request that ends here resume its task in the frame that follows; the
    // other way round the task would wait one more frame.
    client().Poll();
    runner.Frame(1.0f / 60.0f);
    // Gives the server's threads time to answer; 500 rounds of 5 ms allow at least 2.5 seconds
    // before the loop gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(runner.scene().tasks().Count(), 0u);
  EXPECT_EQ(fetchers[0]->log, (std::vector<std::string>{"asked@0", R"(got {"requtovonta": 2})"}));
  ASSERT_EQ(fetchers[1]->log.size(), 2u);
  // The log entry is "FAILED " followed by the error, so this also requires the error to begin
  // with the status.
  EXPECT_NE(fetchers[1]->log[1].find("FAILED HTTP 500"), std::string::npos) << fetchers[1]->log[1];
}

}  // namespace
}  // namespace tumble
