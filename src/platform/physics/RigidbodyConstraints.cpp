/*
 * Converts constraint flags to JSON names and back. Both directions walk one table: reading looks
 * up each name and joins the flags, while writing takes named bits off the value until none are
 * left to name.
 */
#include "platform/physics/RigidbodyConstraints.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/reflect/ValueText.h"

namespace tumble {

namespace {

struct Named {
  const char* name;
  RigidbodyConstraints value;
};

// Combined names first, so Write gives the shortest spelling.
constexpr Named kNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
};

// Spelling must match exactly, case included. The list of choices grows with each entry that
// fails, so it is complete by the time of the throw.
RigidbodyConstraints ReadName(const nlohmann::json& j) {
  std::string options;
  for (const Named& n : kNames) {
    if (j.is_string() && j.get<std::string>() == n.name) return n.value;
    options += (options.empty() ? "\"" : ", \"") + std::string(n.name) + "\"";
  }
  throw FieldError("expected one of " + options + ", got " +
                   (j.is_string() ? ValueText::Of(j) : codec_detail::KindOf(j)));
}

}  // namespace

RigidbodyConstraints FieldCodec<RigidbodyConstraints>::Read(const nlohmann::json& j, LoadContext&) {
  if (!j.is_array()) return ReadName(j);
  RigidbodyConstraints all = RigidbodyConstraints::None;
  // An empty list reads as None, and a list inside the list throws.
  for (const auto& e : j) all = all | ReadName(e);
  return all;
}

void FieldCodec<RigidbodyConstraints>::Write(RigidbodyConstraints v, nlohmann::json& out) {
  nlohmann::json names = nlohmann::json::array();
  auto rest = static_cast<unsigned>(v);
  for (const Named& n : kNames) {
    const auto bits = static_cast<unsigned>(n.value);
    // None is skipped because zero bits would match every value. Clearing matched bits keeps parts
    // of a combined name from being listed again: 30 (2+4+8+16) gives FreezePosition, then
    // FreezeRotationX from the 16 left.
    if (bits != 0 && (rest & bits) == bits) {
      names.push_back(n.name);
      rest &= ~bits;
    }
  }
  if (names.empty()) {
    out = "None";
  } else if (names.size() == 1) {
    out = names[0];
  } else {
    out = std::move(names);
  }
}

}  // namespace tumble
