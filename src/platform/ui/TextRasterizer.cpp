/*
 * Renders text to an RGBA image with SDL_ttf, keeping opened fonts in one cache shared by all
 * callers. Rasterize gets its font from OpenFont, which starts SDL_ttf on first need, then
 * renders, converts and copies the rows out. A new font directory empties the cache, so later
 * calls open their fonts from there.
 */
#include "platform/ui/TextRasterizer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "platform/core/Debug.h"

namespace tumble {

namespace {

struct FontCache {
  std::string directory = "/usr/share/fonts/truetype/dejavu";
  bool initialised = false;
  // Keyed by bold and pixel size, since a font is opened at one size. The cache owns the pointers;
  // each stays open until CloseAll.
  std::map<std::pair<bool, int>, TTF_Font*> fonts;
  // Failures already logged; insert reports true only the first time, which keeps a repeated
  // failure to one log line.
  std::set<std::string> reported;

  ~FontCache() { CloseAll(); }
  void CloseAll() {
    for (auto& entry : fonts) TTF_CloseFont(entry.second);
    fonts.clear();
  }
};

FontCache& Cache() {
  static FontCache cache;
  return cache;
}

TTF_Font* OpenFont(bool bold, int pixelSize) {
  FontCache& cache = Cache();
  const auto key = std::make_pair(bold, pixelSize);
  if (const auto it = cache.fonts.find(key); it != cache.fonts.end()) return it->second;
  if (!cache.initialised) {
    if (TTF_Init() != 0) {
      if (cache.reported.insert("TTF_Init").second) Debug::LogError(std::string("UI: cannot start SDL_ttf: ") + TTF_GetError());
      return nullptr;
    }
    cache.initialised = true;
  }
  const std::string path = (std::filesystem::path(cache.directory) / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf")).string();
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  // The failure is not cached, so the next request tries the file again.
  if (font == nullptr) {
    if (cache.reported.insert(path).second) Debug::LogError("UI: cannot open the font " + path + ": " + TTF_GetError());
    return nullptr;
  }
  cache.fonts[key] = font;
  return font;
}

}  // namespace

void TextRasterizer::SetFontDirectory(const std::string& directory) {
  FontCache& cache = Cache();
  if (cache.directory == directory) return;
  cache.directory = directory;
  cache.CloseAll();
}

RgbaImage TextRasterizer::Rasterize(const Request& request) {
  if (request.text.empty() || request.pixelSize <= 0) return {};
  TTF_Font* font = OpenFont(request.bold, request.pixelSize);
  if (font == nullptr) return {};
  // Alignment is kept in the shared font, so every call sets it; otherwise the previous request's
  // would carry over.
  TTF_SetFontWrappedAlign(font, request.lineAlignment == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                : request.lineAlignment == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                             : TTF_WRAPPED_ALIGN_LEFT);
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, request.text.c_str(), white,
                                                         static_cast<Uint32>(std::max(request.wrapWidth, 0)));
  if (rendered == nullptr) return {};
  // RGBA32 means bytes in the order R, G, B, A on any byte order.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (rgba == nullptr) return {};
  RgbaImage out(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Row by row, because the surface's pitch may be more than width times 4.
    std::memcpy(out.Pixel(0, y), static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return out;
}

}  // namespace tumble
