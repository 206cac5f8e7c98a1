/*
 * Joins asset paths from scene data to the asset root.
 */
#include "platform/reflect/LoadContext.h"

#include <filesystem>

#include "platform/reflect/FieldError.h"

namespace tumble {

std::string LoadContext::AssetPath(const std::string& relative) const {
  const std::filesystem::path p(relative);
  if (p.is_absolute()) throw FieldError("an asset path relative to the assets folder, got an absolute path");
  // Compares whole path parts: "a..b" passes, while "x/../y" is refused even though it would stay
  // inside.
  for (const auto& part : p) {
    if (part == "..") throw FieldError("an asset path inside the assets folder, got one with '..'");
  }
  return (std::filesystem::path(assetRoot_) / p).string();
}

}  // namespace tumble
