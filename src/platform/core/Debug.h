#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tumble {

enum class LogLevel { Info, Warning, Error };

// The debug log. Game texts pass through unchanged, one entry per line, so tests and
// tools can read them back from the capture or the --log file.
class Debug {
 public:
  struct Entry {
    LogLevel level;
    std::string text;
  };

  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);

  // Appends every entry to this file (empty path closes it). Returns false if it cannot open.
  static bool SetLogFile(const std::string& path);
  static void SetEcho(bool echoToStderr);
  // Everything logged since the last ClearCapture, for tests.
  static const std::vector<Entry>& Captured();
  static void ClearCapture();
  static bool Contains(std::string_view text);
  static size_t CountErrors();
};

}  // namespace tumble
