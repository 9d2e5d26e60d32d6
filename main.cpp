// Reads the command line, picks the window or the headless runner, builds the game and runs.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/records_file.h"
#include "app/round_record.h"
#include "app/startup.h"
#include "engine/online_profile.h"
#include "engine/sdl/run.h"
#include "scenes/launch.h"
#include "scenes/registry.h"
#include "scenes/verify.h"
#include "scenes/watch.h"

namespace {

// Goes to standard error after a bad command line, and to standard output ahead of the longer help
// for --help. Nothing keeps this text, the help below and parse in step, so a change to an option
// belongs in all three.
const char* usage =
    "usage: dolve [--headless --script FILE] [--data-dir DIR] [--platform android|ios|other]\n"
    "             [--seed N] [--size WxH] [--scale S] [--scene NAME] [--services online|offline]\n"
    "             [--services-url URL] [--touch-only] [--watch FILE] [--help] [--version]\n"
    "       dolve --verify FILE|-\n"
    "       dolve --boards\n";

const char* help =
    "Dolve: mix colours and clear blocks, a portrait puzzle game.\n"
    "\n"
    "Options:\n"
    "  --headless          no window and no sound; a virtual clock moved by the script\n"
    "  --script FILE       with --headless: the commands to run (- reads standard input)\n"
    "  --data-dir DIR      the folder of records.json and window.json\n"
    "                      (default: ~/.local/share/dolve)\n"
    "  --platform NAME     android, ios or other (the default): which phone the game plays as\n"
    "  --seed N            headless: the clock starts at N seconds, and so does the board\n"
    "  --size WxH          the visible part of the 640x960 content area (540x960: a 9:16 phone)\n"
    "  --scale S           pixels per content unit: of screenshots headless (default 1), of\n"
    "                      the window otherwise (default: as the window was left, or fitted\n"
    "                      to the screen)\n"
    "  --scene NAME        opens this scene first (a development aid)\n"
    "  --services STATE    online (the default) or offline: whether the game services\n"
    "                      (leaderboards, achievements) can be reached at launch\n"
    "  --services-url URL  the game's server (http://HOST:PORT/parse, as make server prints):\n"
    "                      shared leaderboards and a device account; without it, a local\n"
    "                      profile only. https:// anywhere; plain http:// only on this\n"
    "                      computer (127.0.0.1, localhost), as the account's secret goes\n"
    "                      with every call\n"
    "  --touch-only        plays as on a phone's page, with no keyboard at hand: no text\n"
    "                      names a key\n"
    "  --verify FILE       plays the round records of FILE (- reads standard input), one a\n"
    "                      line, again, and prints for each a line of JSON: accepted or the\n"
    "                      reason it was refused, and the score the replay computed; exits 0\n"
    "                      when every record was accepted, 1 otherwise\n"
    "  --watch FILE        shows the round of the record in FILE as it was played, above the\n"
    "                      game: 1, 2, 4 choose the speed, Space pauses, Escape closes it\n"
    "  --boards            prints the leaderboards of the modes as JSON and exits: each\n"
    "                      identifier with its mode and the lowest and highest result a\n"
    "                      round can reach (the game's server takes its boards so)\n"
    "  --help              prints this and exits\n"
    "  --version           prints the version and exits\n"
    "\n"
    "Controls:\n"
    "  mouse or touch      tap a group of three or more blocks of one colour to clear it; drag a\n"
    "                      primary block onto a neighbour of another primary to mix them\n"
    "  arrows              move the board's cursor; Enter or Space taps the block under it,\n"
    "                      Shift+arrow drags it one cell\n"
    "  Escape, P, Space    pause or resume a round (Space: when no cursor is shown)\n"
    "  Tab, arrows, Enter  move the focus ring between controls, press the one in it\n"
    "  F11                 fullscreen on and off\n"
    "  Ctrl+Q              quit\n"
    "\n"
    "The headless script's commands are listed in README.md.\n";

// What parse fills and main reads. The run part goes as it is to the windowed or headless runner;
// the optionals stay unset until their option is seen, which is how main tells a normal run from
// --verify or --watch.
struct Options {
  bool headless = false;
  std::optional<std::string> verify;  ///< the file of records to check
  std::optional<std::string> watch;   ///< the file of the record to watch
  engine::sdl::RunConfig run;
  // Once parse succeeds this is unset or one of dolve::sceneNames(); main hands the game an empty
  // string when it is unset.
  std::optional<std::string> scene;
};

// The latest start of the clock: in milliseconds it stays below 2^43, where a double still
// holds a thousandth of a millisecond, and it reaches past the year 2100.
constexpr double maxSeedSeconds = 4294967295;

// A finite number, the whole text: NaN and infinities are refused here, before any comparison.
bool parseNumber(const std::string& text, double& out) {
  // from_chars skips no leading space and ignores the locale. It stops at the first character it
  // cannot use, so "12x" leaves p short of end and fails, as does an empty text; an overflow such
  // as "1e999" comes back in ec. Callers read out only after a true result.
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

// An http or https address of printable characters, with a host.
// Returns an error message, empty when the command line is good.
std::string parse(int argc, char** argv, Options& o) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i onto it, so the loop does not read it again as an
    // option. It returns false, with out untouched, when nothing follows. The argument is taken as
    // it stands, which lets a lone "-" through for standard input.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    // A repeated option overwrites the value before it: "--seed 1 --seed 2" starts at 2.
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      // An empty path passes here but counts as no script in the checks after the loop.
      if (!value(o.run.scriptPath)) return "--script needs a file (or - for standard input)";
    } else if (a == "--data-dir") {
      if (!value(o.run.dataDir) || o.run.dataDir.empty()) return "--data-dir needs a folder";
    } else if (a == "--touch-only") {
      o.run.keyboard = false;
    } else if (a == "--platform") {
      if (!value(v) || !engine::parsePlatform(v, o.run.platform)) return "--platform takes android, ios or other";
    } else if (a == "--seed") {
      // n has no value until parseNumber succeeds. The || chain stops at the first failure, so the
      // range tests do not read it unset; keep them after the parse.
      double n;
      // Compared as a double first: converting one beyond long long is undefined.
      if (!value(v) || !parseNumber(v, n) || n < 0 || n > maxSeedSeconds || n != std::floor(n))
        return "--seed takes a whole number of seconds from 0 to 4294967295";
      o.run.seedSeconds = static_cast<long long>(n);
    } else if (a == "--size") {
      // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" leaves "960x2",
      // which parseNumber refuses. A missing argument ends in the same npos as a text without an
      // x.
      auto x = value(v) ? v.find('x') : std::string::npos;
      double w, h;
      if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) || w < 1 ||
          h < 1 || w > 640 || h > 960)
        return "--size takes WxH, at most 640x960 (the visible part of the 640 by 960 content area)";
      o.run.contentWidth = static_cast<float>(w), o.run.contentHeight = static_cast<float>(h);
    } else if (a == "--scale") {
      double s;
      if (!value(v) || !parseNumber(v, s) || s <= 0 || s > 8)
        return "--scale takes a number of pixels per unit, up to 8";
      o.run.pixelScale = static_cast<float>(s);
    } else if (a == "--scene") {
      std::string name;
      if (!value(name)) return "--scene needs a scene name";
      o.scene = name;
    } else if (a == "--services") {
      if (!value(v) || (v != "online" && v != "offline")) return "--services takes online or offline";
      o.run.servicesOnline = v == "online";
    } else if (a == "--services-url") {
      if (!value(v) || !engine::online::serverUrlAllowed(v))
        return "--services-url takes an https:// address (http:// only on this computer: 127.0.0.1, localhost)";
      o.run.servicesUrl = v;
    } else if (a == "--verify") {
      std::string path;
      if (!value(path) || path.empty()) return "--verify needs a file of records (or - for standard input)";
      o.verify = path;
    } else if (a == "--watch") {
      std::string path;
      if (!value(path) || path.empty()) return "--watch needs a file holding a round's record";
      o.watch = path;
    } else if (a == "--help" || a == "-h") {
      // help, version and boards come back through the error string as bare words. They return at
      // once, so later arguments are not read and the combination checks are skipped: "--help
      // --bogus" prints the help, "--bogus --help" reports the unknown option. A new error message
      // must not equal one of these words.
      return "help";
    } else if (a == "--version") {
      return "version";
    } else if (a == "--boards") {
      return "boards";
    } else {
      return "unknown option " + a;
    }
  }
  // These checks wait for the whole command line, so "--script FILE --headless" is as good as the
  // reverse.
  if (o.verify && o.watch) return "--verify and --watch cannot run together";
  if (o.verify && (o.headless || !o.run.scriptPath.empty() || o.scene))
    return "--verify runs alone: it plays records, not a script or a scene";
  if (o.headless && o.run.scriptPath.empty()) return "--headless needs --script FILE (or --script -)";
  if (!o.headless && !o.run.scriptPath.empty()) return "--script runs only with --headless";
  if (o.scene) {
    auto names = dolve::sceneNames();
    if (std::find(names.begin(), names.end(), *o.scene) == names.end()) {
      std::string known;
      for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
      return "there is no scene named \"" + *o.scene + "\" (known scenes: " + known + ")";
    }
  }
  return {};
}

}  // namespace

// The exit status is 0 for the informational options, 2 for a bad command line, an unreadable file
// or an unwatchable record, and otherwise what the verifier or the runner returns. The words parse
// may return must be handled before the string is taken as an error, and --verify returns before a
// game is made.
int main(int argc, char** argv) {
  Options options;
  std::string error = parse(argc, argv, options);
  if (error == "help") {
    std::cout << usage << "\n" << help;
    return 0;
  }
  if (error == "version") {
    // The build's name (release and commit): the one a round's record names.
    std::cout << "dolve " << dolve::buildName() << "\n";
    return 0;
  }
  if (error == "boards") {
    std::cout << dolve::boardsOf(dolve::allModes()).dump() << "\n";
    return 0;
  }
  if (!error.empty()) {
    std::cerr << "dolve: " << error << "\n" << usage;
    return 2;
  }

  if (options.verify) {
    // The records come from outside: read as data, never as a path or a command.
    std::ifstream file;
    // file is declared outside the inner block because this pointer may refer to it while
    // verifyLines reads the records.
    std::istream* in = &std::cin;
    if (*options.verify != "-") {
      file.open(*options.verify, std::ios::binary);
      if (!file) {
        std::cerr << "dolve: cannot read the records " << *options.verify << "\n";
        return 2;
      }
      in = &file;
    }
    return engine::sdl::withHeadlessBackend(
        options.run.assetsDir, [in](engine::Backend& backend) { return dolve::verifyLines(*in, std::cout, backend); });
  }

  // Declared out here because start, called later by the runner, reads it by reference.
  std::string record;
  if (options.watch) {
    // The record's first line, read as data.
    std::ifstream file(*options.watch, std::ios::binary);
    if (!file) {
      std::cerr << "dolve: cannot read the record " << *options.watch << "\n";
      return 2;
    }
    // The size test comes before the read and allows one character past the limit: were
    // maxRecordChars 3, the line "abcdef" would give "abcd". An overlong line thus still shows as
    // too long without being read whole. c is an int so that EOF differs from the byte 0xFF.
    for (int c; record.size() <= dolve::maxRecordChars && (c = file.get()) != EOF && c != '\n';)
      record += static_cast<char>(c);
    while (!record.empty() && std::isspace(static_cast<unsigned char>(record.back()))) record.pop_back();
  }

  // The game outlives the engine's scenes, which refer to it until they are destroyed.
  std::unique_ptr<dolve::Game> game;
  // start returns nothing, so this flag carries its failure past the runner to the exit status.
  bool unwatchable = false;
  // The runner calls this with the engine. It captures locals of main by reference, and they
  // outlive the run. The game is made first even with --watch, as the watched round is shown as a
  // guest above it.
  auto start = [&](engine::Engine& engine) {
    game = std::make_unique<dolve::Game>(engine, std::cerr, options.scene.value_or(""));
    if (!options.watch) return;
    std::string why;
    auto watch = dolve::Watch::open(record, engine, why);
    if (!watch) {
      std::cerr << "dolve: the round of " << *options.watch << " cannot be watched: " << why << "\n";
      unwatchable = true;
      // Asks the engine to stop, then returns before showGuest, so a null watch is not handed
      // over.
      engine.requestQuit();
      return;
    }
    engine.showGuest(std::move(watch));
  };
  // parse has made sure that a headless run has a script and that a windowed run has none.
  int status =
      options.headless ? engine::sdl::runHeadless(options.run, start) : engine::sdl::runWindow(options.run, start);
  return unwatchable ? 2 : status;
}
