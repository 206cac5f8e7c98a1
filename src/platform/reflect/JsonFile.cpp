#include "platform/reflect/JsonFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/reflect/SceneLoadError.h"
#include "platform/reflect/ValueText.h"

namespace tumble {

namespace {

namespace fs = std::filesystem;

struct TooDeep {};

// The library counts bytes; people count lines.
std::string LineAndColumn(const std::string& text, std::size_t byte) {
  std::size_t line = 1;
  std::size_t column = 1;
  const std::size_t end = std::min(byte, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

nlohmann::json JsonFile::Read(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) throw SceneLoadError(ValueText::Line(path) + ": cannot open the file (no such file)");
  if (fs::is_directory(status)) throw SceneLoadError(ValueText::Line(path) + ": is a folder, not a file");
  // A link to a device or a pipe would never end.
  if (!fs::is_regular_file(status)) throw SceneLoadError(ValueText::Line(path) + ": is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneLoadError(ValueText::Line(path) + ": cannot open the file");
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxBytes) {
    throw SceneLoadError(ValueText::Line(path) + ": is larger than " + std::to_string(kMaxBytes >> 20) +
                         " MiB, the most a data file may hold");
  }
  return Parse(text, path);
}

nlohmann::json JsonFile::Parse(const std::string& text, const std::string& fileName) {
  const std::string file = ValueText::Line(fileName);
  // JSON text never holds a raw NUL; the parser would stop there and take the rest unread.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    throw SceneLoadError(file + ":" + LineAndColumn(text, nul) + ": a NUL byte; expected UTF-8 JSON text");
  }
  try {
    // The callback sees each value as it opens; refusing there keeps the depth bounded
    // before anything is built.
    const nlohmann::json::parser_callback_t bound = [&](int depth, nlohmann::json::parse_event_t event,
                                                         nlohmann::json&) {
      if ((event == nlohmann::json::parse_event_t::object_start ||
           event == nlohmann::json::parse_event_t::array_start) &&
          depth >= kMaxDepth) {
        throw TooDeep{};
      }
      return true;
    };
    return nlohmann::json::parse(text, bound, true, true);
  } catch (const TooDeep&) {
    throw SceneLoadError(file + ": nesting deeper than " + std::to_string(kMaxDepth) +
                         " arrays and objects; expected a flatter file");
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    const std::size_t at = what.find("syntax error");
    if (at != std::string::npos) what = what.substr(at);
    throw SceneLoadError(file + ":" + LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + ValueText::Line(what));
  } catch (const nlohmann::json::exception& e) {
    // Number overflow and the like: the library names the value, not the place.
    std::string what = e.what();
    const std::size_t at = what.find("] ");
    if (at != std::string::npos) what = what.substr(at + 2);
    throw SceneLoadError(file + ": " + ValueText::Line(what));
  }
}

}  // namespace tumble
