#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/storage/TempFolder.h"
#include "platform/system/Application.h"
#include "platform/system/RecordingUrlOpener.h"
#include "platform/system/WebAddress.h"
#include "platform/system/XdgUrlOpener.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

struct Refused {
  std::string address;
  const char* because;
};

const std::vector<Refused>& RefusedAddresses() {
  static const std::vector<Refused> cases = {
      {"javascript:alert(1)", "scheme \"javascript\""},
      {"JavaScript://example.com/%0aalert(1)", "scheme \"JavaScript\""},
      {"file:///etc/passwd", "scheme \"file\""},
      {"ftp://example.com/file", "scheme \"ftp\""},
      {"mailto:player@example.com", "scheme \"mailto\""},
      {"data:text/html,<script>alert(1)</script>", "scheme \"data\""},
      {"httpx://example.com", "scheme \"httpx\""},
      {"", "empty"},
      {"example.com/page", "no scheme"},
      {"//example.com/page", "no scheme"},
      {":http://example.com", "no scheme"},
      {"http://", "no host"},
      {"https://", "no host"},
      {"http:example.com", "no host"},
      {"http:/example.com", "no host"},
      {"https://:443/path", "no host"},
      {"https://user@/path", "no host"},
      {"http://?q=1", "no host"},
      {"https://exa mple.com", "space or control"},
      {"https://example.com/a b", "space or control"},
      {"https://example.com/\n--flag", "space or control"},
      {"https://example.com/\tx", "space or control"},
      {"https://example.com/\r", "space or control"},
      {std::string("https://example.com/\0x", 21), "space or control"},
      {"https://example.com/\x7f", "space or control"},
  };
  return cases;
}

const std::vector<std::string> kAccepted = {
    "https://example.com",
    "http://example.com/privacy",
    "HTTPS://Example.COM/Path?q=1#frag",
    "HtTp://example.com:8080/",
    "https://user:secret@example.com/x",
    "http://[::1]:8000/",
    "https://example.com/?q=%20a&b=ü",
};

class SystemUrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::ClearCapture();
    Application::SetUrlOpener(&recorder_);
  }
  void TearDown() override { Application::SetUrlOpener(nullptr); }

  RecordingUrlOpener recorder_;
};

TEST_F(SystemUrlOpenerTest, RefusesAnythingButHttpAndHttpsWithAHostAndSaysWhy) {
  for (const Refused& c : RefusedAddresses()) {
    SCOPED_TRACE("address \"" + WebAddress::Printable(c.address) + "\"");
    Debug::ClearCapture();
    EXPECT_FALSE(Application::OpenURL(c.address));
    ASSERT_EQ(Debug::Captured().size(), 1u);
    const Debug::Entry& entry = Debug::Captured()[0];
    EXPECT_EQ(entry.level, LogLevel::Warning);
    EXPECT_NE(entry.text.find("OpenURL refused"), std::string::npos) << entry.text;
    EXPECT_NE(entry.text.find(c.because), std::string::npos) << entry.text;
    EXPECT_EQ(entry.text.find('\n'), std::string::npos) << "one log entry stays one line";
  }
  EXPECT_TRUE(recorder_.opened().empty());
}

TEST_F(SystemUrlOpenerTest, HeadlessRecordsAndLogsEachAcceptedAddressInOrder) {
  for (const std::string& address : kAccepted) EXPECT_TRUE(Application::OpenURL(address)) << address;
  EXPECT_FALSE(Application::OpenURL("javascript:alert(1)"));
  EXPECT_TRUE(Application::OpenURL(kAccepted[0]));

  std::vector<std::string> expected = kAccepted;
  expected.push_back(kAccepted[0]);
  EXPECT_EQ(recorder_.opened(), expected);
  for (const std::string& address : kAccepted) EXPECT_TRUE(Debug::Contains("OpenURL: " + address)) << address;
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

// A stand-in for xdg-open: appends its argument count and first argument to a file, and its
// pid to another, so a test sees exactly what arrived and whether the child was reaped.
class FakeBrowser {
 public:
  explicit FakeBrowser(const fs::path& folder)
      : program_(folder / "fake-xdg-open"), received_(folder / "received"), pids_(folder / "pids") {
    std::ofstream(program_) << "#!/bin/sh\n"
                            << "printf '%s %s\\n' \"$#\" \"$1\" >> '" << received_.string() << "'\n"
                            << "echo $$ >> '" << pids_.string() << "'\n";
    fs::permissions(program_, fs::perms::owner_all);
  }

  const fs::path& program() const { return program_; }

  // Waits until count programs have finished writing; returns their lines.
  std::vector<std::string> WaitForLines(const fs::path& file, std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines;
    while (std::chrono::steady_clock::now() < deadline) {
      lines.clear();
      std::ifstream in(file);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }
  std::vector<std::string> Received(std::size_t count) const { return WaitForLines(received_, count); }
  std::vector<std::string> Pids(std::size_t count) const { return WaitForLines(pids_, count); }

 private:
  fs::path program_;
  fs::path received_;
  fs::path pids_;
};

bool GoneWithin(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // kill(pid, 0) still succeeds on a zombie; only a reaped child is gone.
  while (kill(pid, 0) == 0 || errno != ESRCH) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(SystemXdgUrlOpenerTest, PassesTheAddressAsOneArgumentWithNoShellAndReapsTheChild) {
  TempFolder temp;
  FakeBrowser browser(temp.path());
  XdgUrlOpener opener(browser.program().string());
  const std::string marker = (temp.path() / "shell-ran").string();
  const std::vector<std::string> addresses = {
      "https://example.com/?q=;touch${IFS}" + marker + "&r=$(touch${IFS}" + marker + ")",
      "http://example.com/`touch${IFS}" + marker + "`|cat>" + marker + "&a='\"*?",
  };

  for (const std::string& address : addresses) EXPECT_TRUE(opener.Open(address)) << address;

  // The programs run side by side: their lines may come in either order.
  std::vector<std::string> received = browser.Received(addresses.size());
  std::vector<std::string> expected;
  for (const std::string& address : addresses) expected.push_back("1 " + address);
  std::sort(received.begin(), received.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(received, expected);
  EXPECT_FALSE(fs::exists(marker));

  for (const std::string& pid : browser.Pids(addresses.size())) {
    EXPECT_TRUE(GoneWithin(static_cast<pid_t>(std::stoi(pid)), std::chrono::seconds(10))) << "pid " << pid;
  }
}

TEST(SystemXdgUrlOpenerTest, StartsNothingForARefusedAddress) {
  TempFolder temp;
  FakeBrowser browser(temp.path());
  XdgUrlOpener opener(browser.program().string());
  Debug::ClearCapture();

  for (const Refused& c : RefusedAddresses()) EXPECT_FALSE(opener.Open(c.address)) << c.because;
  EXPECT_TRUE(Debug::Contains("OpenURL refused \"file:///etc/passwd\": scheme \"file\""));
  ASSERT_TRUE(opener.Open("https://example.com/last"));

  // A child started for a refused address would have started before the last one; once the
  // last one is reaped, give any such stray child the same time before reading.
  const std::vector<std::string> pids = browser.Pids(1);
  ASSERT_EQ(pids.size(), 1u);
  ASSERT_TRUE(GoneWithin(static_cast<pid_t>(std::stoi(pids[0])), std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(browser.Received(1), std::vector<std::string>{"1 https://example.com/last"});
}

TEST(SystemXdgUrlOpenerTest, AMissingProgramIsAnErrorNotACrash) {
  Debug::ClearCapture();
  XdgUrlOpener opener("tumble-no-such-program");
  EXPECT_FALSE(opener.Open("https://example.com"));
  EXPECT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("cannot start tumble-no-such-program"));
}

}  // namespace
}  // namespace tumble
