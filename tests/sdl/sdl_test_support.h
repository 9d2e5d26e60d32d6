#pragma once
/// What the SDL tests share: an assets folder of their own (the bold font copied from the
/// build's assets, pictures and sounds written on the spot), and capturing a standard stream.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sdl_tests {

/// The font every SDL test measures and draws with.
inline const char* testFont = "DejaVuSans-Bold";

/// A temporary assets folder holding the test font.
class TestAssets {
 public:
  TestAssets() {
    const char* built = std::getenv("DOLVE_ASSETS_DIR");
    std::filesystem::path font = std::filesystem::path(built ? built : "") / (std::string(testFont) + ".ttf");
    std::error_code ec;
    std::filesystem::copy_file(font, dir.file(std::string(testFont) + ".ttf"), ec);
    if (ec) ADD_FAILURE() << "cannot copy " << font << " (is DOLVE_ASSETS_DIR set?)";
  }
  const std::string& path() const { return dir.path(); }

  /// Writes a PNG of equal bands of colour, side by side (across) or stacked (down).
  void picture(const std::string& name, int width, int height, std::initializer_list<SDL_Color> bands,
               bool across = true) const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    int n = static_cast<int>(bands.size()), i = 0;
    for (const SDL_Color& c : bands) {
      SDL_Rect r =
          across ? SDL_Rect{i * width / n, 0, width / n, height} : SDL_Rect{0, i * height / n, width, height / n};
      SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
      ++i;
    }
    EXPECT_EQ(IMG_SavePNG(s, dir.file(name).c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
  }

  /// Writes a short mono 16-bit WAV of a square wave.
  void sound(const std::string& name) const {
    std::vector<std::int16_t> samples(2205);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 50) % 2 ? 8000 : -8000;
    std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::ofstream f(dir.file(name), std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f << "RIFF";
    u32(36 + dataBytes);
    f << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
    f << "data";
    u32(dataBytes);
    f.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
  }

  testing_support::TempDir dir;
};

/// Sends a standard stream into a string for as long as it lives.
class Capture {
 public:
  explicit Capture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(text_.rdbuf())) {}
  ~Capture() { stream_.rdbuf(old_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostream& stream_;
  std::ostringstream text_;
  std::streambuf* old_;
};

/// Sets an environment variable for the rest of the test process.
inline void setEnv(const char* name, const char* value) { ::setenv(name, value, 1); }

}  // namespace sdl_tests
