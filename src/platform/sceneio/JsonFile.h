#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tumble {

// Reads JSON with comments; a syntax error reports file, line and column.
class JsonFile {
 public:
  static nlohmann::json Read(const std::string& path);
  static nlohmann::json Parse(const std::string& text, const std::string& fileName);
};

}  // namespace tumble
