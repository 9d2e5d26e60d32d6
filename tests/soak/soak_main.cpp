// The long soak for before a release: `make soak`, or
//   build/tests/soak/dolve_soak [--touches N] [--seed S] [--platform android|ios|other] [--size WxH]
// A million touches by default, shared out over the three platforms (on the whole content area,
// or the visible part --size gives). Exit 1 on a fault, with
// the script that reproduces it.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/soak/soak.h"

int main(int argc, char** argv) {
  long touches = 1000000;
  std::uint64_t seed = 1;
  float w = 0, h = 0;
  std::vector<engine::Platform> platforms = {engine::Platform::Android, engine::Platform::iOS, engine::Platform::Other};
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    engine::Platform p;
    if (a == "--touches") {
      touches = std::stol(v);
    } else if (a == "--seed") {
      seed = std::stoull(v);
    } else if (a == "--platform" && engine::parsePlatform(v, p)) {
      platforms = {p};
    } else if (a == "--size" && std::sscanf(v.c_str(), "%fx%f", &w, &h) == 2 && w >= 1 && h >= 1 && w <= 640 &&
               h <= 960) {
    } else {
      std::cerr << "usage: dolve_soak [--touches N] [--seed S] [--platform android|ios|other] [--size WxH]\n";
      return 2;
    }
  }
  if (SDL_Init(0) != 0) {
    std::cerr << "dolve_soak: cannot start SDL (" << SDL_GetError() << ")\n";
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  std::filesystem::path work = std::filesystem::temp_directory_path() / "dolve-soak";
  std::filesystem::create_directories(work);
  int code = 0;
  long total = 0;
  for (std::size_t i = 0; i < platforms.size(); ++i) {
    engine::Platform p = platforms[i];
    soak::Options o;
    o.platform = p;
    o.seed = seed;
    o.contentWidth = w, o.contentHeight = h;
    // An even share each, the last taking what the division leaves.
    o.touches = (touches - total) / static_cast<long>(platforms.size() - i);
    o.assetsDir = DOLVE_ASSETS_PATH;
    o.workDir = work.string();
    soak::Result r = soak::run(o);
    total += r.touches;
    std::cout << "soak: " << engine::platformName(p) << ": " << r.touches << " touches, " << r.steps << " steps, "
              << r.launches << " launches, " << r.rounds << " rounds, " << r.boardChecks << " boards at rest, "
              << r.scenesSeen << " scenes" << std::endl;
    if (!r.failure.empty()) {
      std::cout << r.failure;
      code = 1;
      break;
    }
  }
  std::cout << "soak: " << total << " touches in all, " << (code == 0 ? "nothing broke" : "a fault found") << "\n";
  IMG_Quit();
  SDL_Quit();
  return code;
}
