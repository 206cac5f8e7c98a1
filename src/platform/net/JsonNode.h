#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tumble {

// Thrown for text that is not JSON, and for a member looked up in something that is not an
// object. A handler that meets it ends there with one error line, like any script error.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read-only view of a JSON document that came over the network, read the lenient way
// game code expects:
//   int flag = JsonNode::Parse(body)["requtovonta"].AsInt();
// A member the object lacks is an absent node, and an absent node reads as 0.
class JsonNode {
 public:
  // Throws JsonError saying where the text stops being JSON.
  static JsonNode Parse(std::string_view text);

  // The member of this object; an absent node when the object has none of that name (or
  // when this node is absent itself). Throws JsonError when this node is a number, text,
  // an array, a boolean or null.
  JsonNode operator[](std::string_view key) const;

  bool exists() const { return node_ != nullptr; }
  // A number truncated toward zero ("2.9" gives 2, -2.9 gives -2); text that reads as a
  // number likewise ("3" gives 3); 0 for a result outside the 32-bit range, for booleans,
  // null, other text, objects, arrays and absent nodes.
  int AsInt() const;
  // What the node holds, for error messages: "a number", "an object", "absent".
  std::string Kind() const;

 private:
  JsonNode(std::shared_ptr<const nlohmann::json> document, const nlohmann::json* node)
      : document_(std::move(document)), node_(node) {}

  // Keeps the whole document alive for every node taken from it.
  std::shared_ptr<const nlohmann::json> document_;
  const nlohmann::json* node_ = nullptr;
};

}  // namespace tumble
