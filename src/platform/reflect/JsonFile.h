#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace tumble {

// Reads JSON with comments; a syntax error reports file, line and column. Only regular
// files up to kMaxBytes are read, and nesting deeper than kMaxDepth is refused, so no
// later step (the loader, a dump, a destructor) recurses further than that.
class JsonFile {
 public:
  static constexpr std::size_t kMaxBytes = 16u << 20;
  static constexpr int kMaxDepth = 64;

  static nlohmann::json Read(const std::string& path);
  static nlohmann::json Parse(const std::string& text, const std::string& fileName);
};

}  // namespace tumble
