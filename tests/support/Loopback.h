#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// Network peers on the loopback interface for tests: a real HTTP server, a port nothing
// listens on, and one that takes connections but never answers.
namespace tumble::test {

// A real HTTP server on a free loopback port, for the length of one test.
class LoopbackServer {
 public:
  LoopbackServer() {
    // Closing after each answer lets stop() return at once instead of waiting out
    // connections curl keeps open for reuse.
    server.set_keep_alive_max_count(1);
    server.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++hits;
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  ~LoopbackServer() { Stop(); }

  void Start() {
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() is ignored until the loop is running, which would leave Stop() waiting forever.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    if (!thread.joinable()) return;
    server.stop();
    thread.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  std::atomic<int> hits{0};
  int port = 0;
  std::thread thread;
};

namespace loopback_detail {

// A loopback TCP socket bound to a free port; its number through `port`.
inline int BoundSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  return fd;
}

}  // namespace loopback_detail

// A loopback port nothing listens on: bound once to learn a free number, then closed.
inline int ClosedPort() {
  int port = 0;
  ::close(loopback_detail::BoundSocket(port));
  return port;
}

// A loopback port that takes connections (the kernel completes them) and never sends a
// byte: a server too slow to answer, for as long as the object lives.
class SilentListener {
 public:
  SilentListener() : fd_(loopback_detail::BoundSocket(port_)) { ::listen(fd_, 8); }
  ~SilentListener() { ::close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int port_ = 0;
  int fd_;
};

}  // namespace tumble::test
