// Which layer may include which: a file includes headers of its own layer and of the layers
// below it, never of one above. The build's include paths refuse most such includes; this
// reads every source so that the rule holds for the few it cannot see (a folder's files that
// belong to different libraries, the programs at the top).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
  std::string name;
  std::vector<std::string> members;     ///< folders (ending in /) or files, relative to the root
  std::vector<std::string> mayInclude;  ///< the layers below it, each named
};

// Bottom to top. A file belongs to the layer with its longest matching member.
const std::vector<Layer>& layers() {
  static const std::vector<Layer> table = {
      {"engine", {"engine/"}, {}},
      {"local", {"engine/local/"}, {"engine"}},
      {"online", {"engine/online/"}, {"engine"}},
      {"sdl", {"engine/sdl/"}, {"engine", "local", "online"}},
      {"web", {"engine/web/"}, {"engine"}},
      {"point", {"app/point.h", "app/rounding.h"}, {}},
      {"app", {"app/"}, {"engine", "point"}},
      {"grid",
       {"board/colors.h", "board/colors.cpp", "board/drag.h", "board/drag.cpp", "board/grid.h", "board/grid.cpp",
        "board/lock.h", "board/rules.h", "board/rules.cpp"},
       {"point"}},
      {"board", {"board/"}, {"engine", "point", "app", "grid"}},
      {"scenes", {"scenes/"}, {"engine", "point", "app", "grid", "board", "scenes"}},
      {"desktop", {"main.cpp"}, {"engine", "local", "online", "sdl", "point", "app", "grid", "board", "scenes"}},
      {"page", {"web_main.cpp"}, {"engine", "web", "point", "app", "grid", "board", "scenes"}},
  };
  return table;
}

const Layer* layerOf(const std::string& path) {
  const Layer* best = nullptr;
  std::size_t bestLength = 0;
  for (const Layer& layer : layers())
    for (const std::string& m : layer.members) {
      bool folder = m.back() == '/';
      bool match = folder ? path.starts_with(m) : path == m;
      if (match && m.size() > bestLength) best = &layer, bestLength = m.size();
    }
  return best;
}

/// Empty when file may include header; else why not.
std::string refusal(const std::string& file, const std::string& header) {
  const Layer* from = layerOf(file);
  if (!from) return {};
  const Layer* to = layerOf(header);
  if (!to) return file + " includes " + header + ", which is in no layer";
  if (to == from) return {};
  const auto& may = from->mayInclude;
  if (std::find(may.begin(), may.end(), to->name) != may.end()) return {};
  return file + " (" + from->name + ") includes " + header + " (" + to->name + ")";
}

TEST(Layers, AnIncludeMayOnlyReachDown) {
  struct Case {
    const char* file;
    const char* header;
    bool allowed;
  };
  const Case cases[] = {
      {"engine/clock.cpp", "engine/tween.h", true},
      {"engine/clock.cpp", "board/lock.h", false},
      {"engine/clock.cpp", "engine/sdl/run.h", false},
      {"engine/web/page.cpp", "engine/sdl/layout.h", false},
      {"engine/web/page.cpp", "engine/viewport.h", true},
      {"engine/sdl/run.cpp", "engine/local/sqlite_profile.h", true},
      {"engine/local/sqlite_profile.cpp", "engine/sdl/run.h", false},
      {"app/modes.cpp", "scenes/menu.h", false},
      {"app/modes.cpp", "board/round.h", false},
      {"app/globals.h", "app/point.h", true},
      {"board/grid.cpp", "app/point.h", true},
      {"board/grid.cpp", "engine/display.h", false},
      {"board/grid.cpp", "app/globals.h", false},
      {"board/round.cpp", "board/grid.h", true},
      {"board/round.cpp", "scenes/dolve.h", false},
      {"scenes/menu.cpp", "board/board.h", true},
      {"scenes/menu.cpp", "engine/sdl/run.h", false},
      {"scenes/menu.cpp", "tests/support/fake_backend.h", false},
      {"main.cpp", "engine/web/page.h", false},
      {"web_main.cpp", "engine/local/sqlite_profile.h", false},
      {"web_main.cpp", "scenes/launch.h", true},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.file, c.header).empty(), c.allowed) << c.file << " -> " << c.header;
}

TEST(Layers, NoSourceIncludesALayerAboveItsOwn) {
  const fs::path root = DOLVE_SOURCE_DIR;
  std::vector<fs::path> files = {root / "main.cpp", root / "web_main.cpp"};
  for (const char* folder : {"engine", "app", "board", "scenes"})
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(entry.path());
    }
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> upward;
  std::size_t includes = 0;
  for (const fs::path& path : files) {
    std::string file = path.lexically_relative(root).generic_string();
    std::ifstream in(path);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, include)) {
        ++includes;
        if (std::string why = refusal(file, m[1]); !why.empty()) upward.push_back(why);
      }
  }
  EXPECT_GT(includes, 100u) << "the sources were not found under " << root;
  std::ostringstream list;
  for (auto& u : upward) list << "\n  " << u;
  EXPECT_TRUE(upward.empty()) << "includes that reach up a layer:" << list.str();
}

}  // namespace
