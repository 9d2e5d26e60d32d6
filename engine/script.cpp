#include "engine/script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <vector>

#include "engine/dump.h"
#include "engine/engine.h"
#include "engine/storage.h"
#include "engine/utf8.h"
#include "engine/viewport.h"

namespace engine {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    if (isSpace(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !isSpace(line[end])) ++end;
    out.push_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal notation only: "12", "-0.5", "2.", ".5", "1e3". Checked by hand and read by
// strtod, because some standard libraries (the web build's libc++) have no std::from_chars for
// floating point; the game never changes the C locale, whose decimal point is '.'.
bool number(const std::string& text, double& out) {
  std::size_t i = 0, n = text.size(), digits = 0;
  if (i < n && text[i] == '-') ++i;
  for (; i < n && isDigit(text[i]); ++i) ++digits;
  if (i < n && text[i] == '.')
    for (++i; i < n && isDigit(text[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    for (; i < n && isDigit(text[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  if (i != n) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // Bounded, so that every later conversion (to float, to a frame count) is defined.
  return end == text.c_str() + n && std::isfinite(out) && std::abs(out) <= ScriptRunner::maxNumber;
}

// Reads one line into line, at most limit bytes of it; false at the end of the input. A longer
// line is left unread beyond the limit and sets tooLong, since the run stops there anyway.
bool readLine(std::istream& in, std::string& line, std::size_t limit, bool& tooLong) {
  line.clear();
  tooLong = false;
  std::streambuf* buf = in.rdbuf();
  if (!buf) return false;
  for (;;) {
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) return !line.empty();
    if (c == '\n') return true;
    if (line.size() >= limit) {
      tooLong = true;
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
}

// Text as a message shows it: at most most characters, control bytes written as \xNN.
std::string shown(const std::string& text, std::size_t most) {
  std::string out;
  std::size_t i = 0, past = 0;
  for (; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Never cut inside a UTF-8 character, which has at most three bytes after its first; a
    // longer run of such bytes is no character and is cut all the same.
    if (out.size() >= most && ((c & 0xC0) != 0x80 || ++past > 3)) break;
    if (c < 0x20 || c == 0x7f) {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace

void ScriptRunner::frame() { engine_.advanceFrame(); }

ScriptRunner::Result ScriptRunner::run(const std::string& line) {
  auto w = words(line);
  if (w.empty() || w[0][0] == '#') return {};
  const std::string& cmd = w[0];
  auto bad = [&](const std::string& why) { return Result{false, false, why}; };

  std::vector<double> n;
  auto numbers = [&](std::size_t from, std::size_t least, std::size_t most) -> bool {
    if (w.size() < from + least || w.size() > from + most) return false;
    for (std::size_t i = from; i < w.size(); ++i) {
      double v;
      if (!number(w[i], v)) return false;
      n.push_back(v);
    }
    return true;
  };

  if (cmd == "wait") {
    if (!numbers(1, 1, 1) || n[0] < 0 || n[0] > maxWait_)
      return bad("wait takes one time in ms, at most " + std::to_string(static_cast<long long>(maxWait_)));
    engine_.advance(n[0]);
  } else if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "tap") {
    if (!numbers(1, 2, 2)) return bad(cmd + " takes X and Y");
    float x = static_cast<float>(n[0]), y = static_cast<float>(n[1]);
    if (cmd == "down" || cmd == "tap") engine_.touchBegan(x, y);
    if (cmd == "move") engine_.touchMoved(x, y);
    if (cmd == "tap") frame();
    if (cmd == "up" || cmd == "tap") engine_.touchEnded(x, y);
    frame();
  } else if (cmd == "cancel") {
    if (w.size() != 1) return bad("cancel takes nothing");
    engine_.touchCancelled();
    frame();
  } else if (cmd == "drag") {
    if (!numbers(1, 4, 5)) return bad("drag takes X1 Y1 X2 Y2 and an optional time in ms");
    double ms = n.size() == 5 ? n[4] : 300;
    if (ms < 0 || ms > std::min(600000.0, maxWait_)) return bad("drag time must be from 0 to 600000 ms");
    float x1 = static_cast<float>(n[0]), y1 = static_cast<float>(n[1]);
    float x2 = static_cast<float>(n[2]), y2 = static_cast<float>(n[3]);
    engine_.touchBegan(x1, y1);
    frame();
    int steps = static_cast<int>(std::lround(ms / Clock::frameMs));
    for (int i = 1; i <= steps; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(steps);
      engine_.touchMoved(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
      frame();
    }
    engine_.touchEnded(x2, y2);
    frame();
  } else if (cmd == "wheel") {
    if (!numbers(1, 1, 1) || std::abs(n[0]) > 100000) return bad("wheel takes one distance in units, at most 100000");
    engine_.wheel(static_cast<float>(n[0]));
    frame();
  } else if (cmd == "key") {
    auto press = w.size() == 2 ? parseKeyPress(w[1]) : std::nullopt;
    if (!press) return bad("key takes a key name such as escape, space, p, f11 or ctrl+q");
    engine_.keyPressed(*press);
    frame();
    if (engine_.quitRequested()) return {true, true, {}};
  } else if (cmd == "type" && w.size() >= 2) {
    // The rest of the line, as the desktop's keyboard would type it into a text field.
    engine_.textTyped(line.substr(line.find("type") + 5));
    frame();
  } else if (cmd == "alert") {
    if (!numbers(1, 1, 1) || n[0] != std::floor(n[0])) return bad("alert takes a button number");
    // Range first: converting a number beyond int is undefined.
    bool inRange = n[0] >= 1 && n[0] <= std::numeric_limits<int>::max();
    if (!inRange || !engine_.popups().pressAlert(static_cast<int>(n[0])))
      return bad("no alert with that button is on display");
    // As with share: what the press asked for is on display before the next command.
    engine_.settle();
  } else if (cmd == "share") {
    if (w.size() != 2 || (w[1] != "sent" && w[1] != "cancelled")) return bad("share takes sent or cancelled");
    if (!engine_.popups().endShare(w[1] == "sent")) return bad("no share popup is on display");
    engine_.settle();
  } else if (cmd == "services") {
    // online / offline: whether the services can be reached; sync: wait (real time) for the
    // server's answers; rename NAME, transfer, redeem CODE: the account's operations.
    const std::string what = w.size() >= 2 ? w[1] : "";
    if (w.size() == 2 && (what == "online" || what == "offline")) {
      engine_.services().setOnline(what == "online");
    } else if (w.size() == 2 && what == "sync") {
      engine_.services().settle(syncMs);
    } else if (w.size() >= 3 && what == "rename") {
      std::string name = line.substr(line.find("rename") + 7);
      engine_.services().rename(name, engine_.tie(), {});
    } else if (w.size() == 2 && what == "transfer") {
      engine_.services().makeTransferCode(engine_.tie(), {});
    } else if (w.size() == 3 && what == "redeem") {
      engine_.services().redeemTransferCode(w[2], engine_.tie(), {});
    } else {
      return bad("services takes online, offline, sync, rename NAME, transfer or redeem CODE");
    }
  } else if (cmd == "size") {
    // A window or a page changing shape: whole units, as a screen's visible part always is.
    bool whole = numbers(1, 2, 2) && n[0] == std::floor(n[0]) && n[1] == std::floor(n[1]);
    if (!whole || n[0] < 1 || n[0] > designWidth || n[1] < 1 || n[1] > designHeight)
      return bad("size takes a width and a height in whole units, at most 640 and 960");
    if (!resize_) return bad("the screen's size is not the script's to change here");
    std::string error = resize_({static_cast<float>(n[0]), static_cast<float>(n[1])});
    if (!error.empty()) return bad(error);
    frame();
  } else if (cmd == "shot") {
    if (w.size() != 2) return bad("shot takes a file path");
    if (!shot_) return bad("screenshots are not available here");
    std::string error = shot_(w[1]);
    if (!error.empty()) return bad(error);
  } else if (cmd == "dump") {
    if (w.size() != 2) return bad("dump takes a file path or -");
    nlohmann::json state = dumpState(engine_);
    if (w[1] == "-") {
      out_ << jsonText(state) << "\n";
    } else {
      std::string error = writeFile_ ? writeFile_(w[1], jsonText(state, 1) + "\n") : "files are not available here";
      if (!error.empty()) return bad(error);
    }
  } else if (cmd == "quit") {
    if (w.size() != 1) return bad("quit takes nothing");
    return {true, true, {}};
  } else {
    return bad("unknown command \"" + cmd + "\"");
  }
  return {};
}

int ScriptRunner::runAll(std::istream& in, const std::string& sourceName, std::ostream& err) {
  std::string line;
  bool tooLong = false;
  for (int number = 1; readLine(in, line, maxLineBytes, tooLong); ++number) {
    // Some editors begin a file with a byte-order mark.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Result r = tooLong ? Result{false, false, "the line is longer than " + std::to_string(maxLineBytes) + " bytes"}
                       : run(line);
    if (!r.ok) {
      err << "dolve: " << sourceName << ":" << number << ": " << shown(r.error, 160) << ": " << shown(line, 100)
          << "\n";
      return 2;
    }
    if (r.quit) break;
  }
  return 0;
}

}  // namespace engine
