/*
 * Parses text into one shared document and hands out nodes, each a pointer into that document plus
 * a share of its ownership. A lookup yields a new pointer, or null for a missing member, and null
 * passes through later lookups until AsInt turns it into 0. Malformed text and a lookup in a
 * present non-object throw JsonError, while a value that has no int reading quietly gives 0.
 */
#include "platform/net/JsonNode.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/FloatText.h"

namespace tumble {

namespace {

std::optional<int> TruncatedToInt(double value) {
  // NaN compares false with both limits below, so without this test it would reach the cast, which
  // is undefined for it.
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  // Testing the truncated value lets 2147483647.9 through as 2147483647; a double holds both
  // limits exactly.
  if (whole < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      whole > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(whole);
}

// Decimal text with optional surrounding white space and sign: "3", " -2.5 ", "1e3".
std::optional<double> NumberInText(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  if (text.front() == '+') text.remove_prefix(1);
  return FloatText::ParseDouble(text);
}

}  // namespace

JsonNode JsonNode::Parse(std::string_view text) {
  auto document = std::make_shared<nlohmann::json>();
  try {
    *document = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    throw JsonError(std::string("not JSON: ") + e.what());
  }
  // Taken before the move, since the shared pointer is empty afterwards.
  const nlohmann::json* root = document.get();
  return JsonNode(std::move(document), root);
}

JsonNode JsonNode::operator[](std::string_view key) const {
  if (node_ == nullptr) return *this;
  if (!node_->is_object()) {
    throw JsonError("cannot look up \"" + std::string(key) + "\" in " + Kind() + ": it is not a JSON object");
  }
  const auto found = node_->find(key);
  return JsonNode(document_, found != node_->end() ? &*found : nullptr);
}

int JsonNode::AsInt() const {
  if (node_ == nullptr) return 0;
  std::optional<int> value;
  // Must come before the signed test, as is_number_integer is also true for unsigned values:
  // 18446744073709551615 read as int64 would become -1 and pass the range check.
  if (node_->is_number_unsigned()) {
    const auto n = node_->get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) value = static_cast<int>(n);
  } else if (node_->is_number_integer()) {
    const auto n = node_->get<std::int64_t>();
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
      value = static_cast<int>(n);
    }
  } else if (node_->is_number_float()) {
    value = TruncatedToInt(node_->get<double>());
  } else if (node_->is_string()) {
    if (const std::optional<double> number = NumberInText(node_->get_ref<const std::string&>())) {
      value = TruncatedToInt(*number);
    }
  }
  return value.value_or(0);
}

std::string JsonNode::Kind() const {
  if (node_ == nullptr) return "absent";
  if (node_->is_object()) return "an object";
  if (node_->is_array()) return "an array";
  if (node_->is_string()) return "text";
  if (node_->is_boolean()) return "a boolean";
  if (node_->is_null()) return "null";
  return "a number";
}

}  // namespace tumble
