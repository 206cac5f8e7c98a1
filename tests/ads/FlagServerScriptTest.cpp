/*
 * Runs the flag server script as a child process and fetches from it over HTTP with the platform's
 * own client. Each table row gets a process of its own: the constructor forks it, Fetch() retries
 * until it listens, and the destructor stops it before the next row begins.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "support/Loopback.h"

namespace tumble::test {
namespace {

// scripts/flag-server run as a player runs it, on a free loopback port.
class FlagServerProcess {
 public:
  explicit FlagServerProcess(std::vector<std::string> args) {
    port = ClosedPort();
    // The script's path has to come first, as it becomes argv[0], and the port goes last, after
    // the row's own arguments.
    args.insert(args.begin(), TUMBLE_SOURCE_DIR "/scripts/flag-server");
    args.push_back(std::to_string(port));
    pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      // execv() finds the end of the arguments by this null pointer.
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv() fails. _exit() ends the child at once, so it does not carry on
      // as a second copy of the test program.
      _exit(127);
    }
  }
  ~FlagServerProcess() {
    // After a failed fork pid is -1, and kill() with -1 would signal every process this user may
    // signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Waits for the child to end, so that no zombie process is left behind.
    waitpid(pid, nullptr, 0);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  // The answer once the server listens (it takes a moment to start).
  std::shared_ptr<HttpRequest> Fetch(const std::string& path) const {
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto request = HttpRequest::Get(Url(path));
      HttpClient::Instance().PollUntilIdle(5.0);
      // Any HTTP answer will do, a 404 included. Only a failed transfer is tried again, up to 100
      // times with 50 ms between attempts.
      if (!request->transportError()) return request;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

  pid_t pid = -1;
  int port = 0;
};

TEST(AdsFlagServerScriptTest, ServesTheFlagAtTheGamesPathAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    std::string body;
  };
  const Case cases[] = {
      {{"2"}, R"({"requtovonta": 2})"},
      {{"\"2\""}, R"({"requtovonta": "2"})"},
      {{"2.9"}, R"({"requtovonta": 2.9})"},
      {{"two"}, R"({"requtovonta": "two"})"},
      {{"--raw", "<html>down</html>"}, "<html>down</html>"},
  };
  for (const Case& c : cases) {
    FlagServerProcess server(c.args);
    ASSERT_GT(server.pid, 0);
    auto flag = server.Fetch("/brawlo/brawlo1forvonta");
    ASSERT_NE(flag, nullptr) << c.args.back() << ": the server never answered";
    EXPECT_EQ(flag->statusCode(), 200) << c.args.back();
    EXPECT_EQ(flag->body(), c.body) << c.args.back();
    EXPECT_EQ(server.Fetch("/other")->statusCode(), 404) << c.args.back();
  }
}

}  // namespace
}  // namespace tumble::test
