/*
 * Keeps one process-wide log, reached through State(). An entry goes first to the in-memory
 * capture, then to the log file if one is open, then to stderr if echo is on. The capture stores
 * the level beside the bare text, so searches never match the "error: " prefix added on output.
 */
#include "platform/core/Debug.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace tumble {

namespace {

struct LogState {
  std::vector<Debug::Entry> captured;
  std::ofstream file;
  bool echo = true;
};

LogState& State() {
  static LogState state;
  return state;
}

// Keeps a long headless run from growing the capture without bound.
constexpr size_t kMaxCaptured = 100000;

void Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  // At 100000 entries the oldest 50000 go in one erase, so the cost of shifting the rest is not
  // paid on each write. Contains and CountErrors no longer see the dropped entries.
  if (s.captured.size() >= kMaxCaptured) s.captured.erase(s.captured.begin(), s.captured.begin() + kMaxCaptured / 2);
  s.captured.push_back({level, std::string(text)});
  const char* prefix = level == LogLevel::Error ? "error: " : (level == LogLevel::Warning ? "warning: " : "");
  if (s.file.is_open()) {
    s.file << prefix << text << '\n';
    s.file.flush();
  }
  if (s.echo) std::cerr << prefix << text << '\n';
}

}  // namespace

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

bool Debug::SetLogFile(const std::string& path) {
  LogState& s = State();
  if (s.file.is_open()) s.file.close();
  if (path.empty()) return true;
  // Opening discards the file's earlier contents; entries then add up while it stays open.
  s.file.open(path, std::ios::out | std::ios::trunc);
  return s.file.is_open();
}

void Debug::SetEcho(bool echoToStderr) { State().echo = echoToStderr; }
const std::vector<Debug::Entry>& Debug::Captured() { return State().captured; }
void Debug::ClearCapture() { State().captured.clear(); }

bool Debug::Contains(std::string_view text) {
  for (const Entry& e : State().captured) {
    if (e.text.find(text) != std::string::npos) return true;
  }
  return false;
}

size_t Debug::CountErrors() {
  size_t n = 0;
  for (const Entry& e : State().captured) n += e.level == LogLevel::Error ? 1 : 0;
  return n;
}

}  // namespace tumble
