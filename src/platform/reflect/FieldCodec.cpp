/*
 * Converts single field values between JSON and C++ types, and holds the helpers through which the
 * header's templates reach JSON. Reading is strict: a value of the wrong kind, length or range
 * raises a FieldError that tells what was expected and what came instead. The number-based codecs
 * share Number, Integer and Numbers, so their limits and wording sit in one place. References are
 * only queued here, and their resolvers run later.
 */
#include "platform/reflect/FieldCodec.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/reflect/ValueText.h"

namespace tumble {

namespace codec_detail {

std::string KindOf(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a bool";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array of " + std::to_string(j.size());
  return "an object";
}

// The finite check comes after the conversion, because a double that is fine in JSON can still
// overflow as a float.
float Number(const nlohmann::json& j, const char* what) {
  if (!j.is_number()) throw FieldError(std::string("expected ") + what + ", got " + KindOf(j));
  const float v = j.get<float>();
  if (!std::isfinite(v)) {
    throw FieldError(std::string("expected ") + what + " within the float range, got " + ValueText::Of(j));
  }
  return v;
}

// Judges by how the number is stored, so 3.0 is refused although its value is whole.
int Integer(const nlohmann::json& j) {
  if (!j.is_number_integer()) throw FieldError("expected an integer, got " + KindOf(j));
  // Unsigned values are compared as unsigned: 18446744073709551615 read as int64_t would become -1
  // and pass the range test.
  const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= std::uint64_t{INT_MAX}
                                           : j.get<std::int64_t>() >= INT_MIN && j.get<std::int64_t>() <= INT_MAX;
  if (!fits) throw FieldError("expected an integer from " + std::to_string(INT_MIN) + " to " +
                              std::to_string(INT_MAX) + ", got " + ValueText::Of(j));
  return j.get<int>();
}

// The result has four slots, so n must not exceed 4; slots from n on stay zero.
std::array<float, 4> Numbers(const nlohmann::json& j, std::size_t n, const char* what) {
  if (!j.is_array() || j.size() != n) throw FieldError(std::string("expected ") + what + ", got " + KindOf(j));
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < n; ++i) {
    // Tested ahead of Number so that the message says an array held the wrong element, not that
    // the whole value was, say, a string.
    if (!j[i].is_number()) throw FieldError(std::string("expected ") + what + ", got an array with " + KindOf(j[i]));
    out[i] = Number(j[i], what);
  }
  return out;
}

bool IsNull(const nlohmann::json& j) { return j.is_null(); }

std::size_t ArraySize(const nlohmann::json& j) {
  if (!j.is_array()) throw FieldError("expected an array, got " + KindOf(j));
  return j.size();
}

// The index is not checked; callers keep it below ArraySize, which also proves that j is an array.
const nlohmann::json& Element(const nlohmann::json& j, std::size_t index) { return j[index]; }

// Builds the list of options while searching, so it is complete exactly when no name matched and
// the error needs it. The match is exact, including case.
int EnumIndex(const nlohmann::json& j, const char* const* names, std::size_t count) {
  std::string options;
  for (std::size_t i = 0; i < count; ++i) {
    if (j.is_string() && j.get_ref<const std::string&>() == names[i]) return static_cast<int>(i);
    options += (i ? ", " : "") + std::string("\"") + names[i] + "\"";
  }
  throw FieldError("expected one of " + options + ", got " + (j.is_string() ? ValueText::Of(j) : KindOf(j)));
}

// Null queues nothing, so the field keeps the empty Ref that its codec's Read returned.
void DeferReference(const nlohmann::json& j, LoadContext& ctx, LoadContext::Resolver resolve) {
  if (j.is_null()) return;
  if (!j.is_string()) throw FieldError("expected an object path or null, got " + KindOf(j));
  ctx.DeferReference(j.get<std::string>(), std::move(resolve));
}

void WriteNull(nlohmann::json& out) { out = nullptr; }

void WriteText(nlohmann::json& out, const std::string& text) { out = text; }

void WriteArray(nlohmann::json& out) { out = nlohmann::json::array(); }

// The returned reference holds only until the next Append to the same array, which may move the
// elements; write each one before adding another.
nlohmann::json& Append(nlohmann::json& array) {
  array.push_back(nullptr);
  return array.back();
}

}  // namespace codec_detail

float FieldCodec<float>::Read(const nlohmann::json& j, LoadContext&) { return codec_detail::Number(j, "a number"); }
void FieldCodec<float>::Write(float v, nlohmann::json& out) { out = v; }

int FieldCodec<int>::Read(const nlohmann::json& j, LoadContext&) { return codec_detail::Integer(j); }
void FieldCodec<int>::Write(int v, nlohmann::json& out) { out = v; }

bool FieldCodec<bool>::Read(const nlohmann::json& j, LoadContext&) {
  if (!j.is_boolean()) throw FieldError("expected true or false, got " + codec_detail::KindOf(j));
  return j.get<bool>();
}
void FieldCodec<bool>::Write(bool v, nlohmann::json& out) { out = v; }

std::string FieldCodec<std::string>::Read(const nlohmann::json& j, LoadContext&) {
  if (!j.is_string()) throw FieldError("expected a string, got " + codec_detail::KindOf(j));
  return j.get<std::string>();
}
void FieldCodec<std::string>::Write(const std::string& v, nlohmann::json& out) { out = v; }

Vector2 FieldCodec<Vector2>::Read(const nlohmann::json& j, LoadContext&) {
  const auto v = codec_detail::Numbers(j, 2, "a vector [x, y]");
  return {v[0], v[1]};
}
void FieldCodec<Vector2>::Write(const Vector2& v, nlohmann::json& out) { out = {v.x, v.y}; }

Vector3 FieldCodec<Vector3>::Read(const nlohmann::json& j, LoadContext&) {
  const auto v = codec_detail::Numbers(j, 3, "a vector [x, y, z]");
  return {v[0], v[1], v[2]};
}
void FieldCodec<Vector3>::Write(const Vector3& v, nlohmann::json& out) { out = {v.x, v.y, v.z}; }

// An object must hold "euler" and nothing else, so a stray key is an error rather than silently
// ignored. Anything that is not an object has to be the four-number form.
Quaternion FieldCodec<Quaternion>::Read(const nlohmann::json& j, LoadContext&) {
  if (j.is_object()) {
    if (j.size() != 1 || !j.contains("euler")) throw FieldError("expected a rotation {\"euler\": [x, y, z]}");
    const auto e = codec_detail::Numbers(j["euler"], 3, "euler angles [x, y, z]");
    return Quaternion::Euler(e[0], e[1], e[2]);
  }
  const auto q = codec_detail::Numbers(j, 4, "a rotation [x, y, z, w] or {\"euler\": [x, y, z]}");
  return {q[0], q[1], q[2], q[3]};
}
void FieldCodec<Quaternion>::Write(const Quaternion& q, nlohmann::json& out) { out = {q.x, q.y, q.z, q.w}; }

Color FieldCodec<Color>::Read(const nlohmann::json& j, LoadContext&) {
  // Only an array of exactly three takes the short form; everything else is held to four, so
  // Numbers reports wrong lengths and kinds. [1, 0, 0] reads as red with alpha 1.
  const std::size_t n = j.is_array() && j.size() == 3 ? 3 : 4;
  const auto c = codec_detail::Numbers(j, n, "a colour [r, g, b] or [r, g, b, a]");
  return {c[0], c[1], c[2], n == 3 ? 1.0f : c[3]};
}
void FieldCodec<Color>::Write(const Color& c, nlohmann::json& out) { out = {c.r, c.g, c.b, c.a}; }

}  // namespace tumble
