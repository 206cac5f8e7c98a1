/*
 * Loads a file as text, parses it as JSON that may hold comments, and turns the parser's byte
 * offset into a line and column.
 */
#include "platform/sceneio/JsonFile.h"

#include <fstream>
#include <sstream>

#include "platform/sceneio/SceneLoadError.h"

namespace tumble {

nlohmann::json JsonFile::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneLoadError(path + ": cannot open the file");
  std::stringstream buffer;
  buffer << in.rdbuf();
  return Parse(buffer.str(), path);
}

nlohmann::json JsonFile::Parse(const std::string& text, const std::string& fileName) {
  try {
    return nlohmann::json::parse(text, nullptr, true, true);
  } catch (const nlohmann::json::parse_error& e) {
    // The library counts bytes; people count lines.
    size_t line = 1;
    size_t column = 1;
    // The offset is 1-based, so the walk stops before the faulty byte: for an x at byte 4 of "{",
    // newline, space, x it covers three characters and reports 2:2. The min keeps it inside the
    // text when input ends early.
    const size_t end = std::min(e.byte > 0 ? e.byte - 1 : 0, text.size());
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    const size_t colon = what.find("syntax error");
    throw SceneLoadError(fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         (colon != std::string::npos ? what.substr(colon) : what));
  }
}

}  // namespace tumble
