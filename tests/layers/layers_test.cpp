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

/// The root-relative path of what file includes as name, or empty for a header outside the
/// game (the system's, a library's). Quoted names are the root's, or the including file's
/// folder's when they start with "./" or "../" (the compiler looks there first, so those
/// escape the build's include paths); a name in angle brackets is the game's when it starts
/// with one of the game's folders (the build's include paths find it so).
std::string includedPath(const std::string& file, char opener, const std::string& name) {
  if (opener == '"') {
    if (!name.starts_with("./") && !name.starts_with("../")) return name;
    return (fs::path(file).parent_path() / name).lexically_normal().generic_string();
  }
  std::string first = name.substr(0, name.find('/') + 1);
  for (const Layer& layer : layers())
    for (const std::string& m : layer.members)
      if (first.size() > 1 && m.starts_with(first)) return name;
  return {};
}

TEST(Layers, AnIncludeIsReadAsTheCompilerFindsIt) {
  struct Case {
    const char* file;
    const char* include;  ///< as written, with its quotes or brackets
    const char* header;   ///< what the layers are asked about; empty: a header outside the game
  };
  const Case cases[] = {
      {"engine/clock.cpp", "\"engine/tween.h\"", "engine/tween.h"},
      {"engine/clock.cpp", "\"../board/lock.h\"", "board/lock.h"},
      {"engine/sdl/run.cpp", "\"./window.h\"", "engine/sdl/window.h"},
      {"engine/sdl/run.cpp", "\"../../scenes/menu.h\"", "scenes/menu.h"},
      {"engine/clock.cpp", "<board/lock.h>", "board/lock.h"},
      {"app/modes.cpp", "<scenes/menu.h>", "scenes/menu.h"},
      {"engine/clock.cpp", "<vector>", ""},
      {"engine/sdl/run.cpp", "<SDL2/SDL.h>", ""},
      {"engine/online/http.cpp", "<curl/curl.h>", ""},
  };
  for (const Case& c : cases) {
    std::string written = c.include;
    EXPECT_EQ(includedPath(c.file, written.front(), written.substr(1, written.size() - 2)), c.header)
        << c.file << " includes " << c.include;
  }
  EXPECT_FALSE(refusal("engine/clock.cpp", includedPath("engine/clock.cpp", '"', "../board/lock.h")).empty());
  EXPECT_FALSE(refusal("engine/clock.cpp", includedPath("engine/clock.cpp", '<', "board/lock.h")).empty());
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
  const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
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
        std::string header = includedPath(file, m.str(1).front(), m[2]);
        if (header.empty()) continue;
        if (std::string why = refusal(file, header); !why.empty()) upward.push_back(why);
      }
  }
  EXPECT_GT(includes, 100u) << "the sources were not found under " << root;
  std::ostringstream list;
  for (auto& u : upward) list << "\n  " << u;
  EXPECT_TRUE(upward.empty()) << "includes that reach up a layer:" << list.str();
}

}  // namespace
