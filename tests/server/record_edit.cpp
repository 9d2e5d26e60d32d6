// Edits a round's record the way a cheater would (and writes it back with a right checksum),
// for the server test's refusals:
//   record_edit EDIT < record > edited
// EDIT is score+1 (the claimed score raised by one), move-tap (the first tap moved one unit to
// the left), drop-tap (the first tap taken out), invent (the inputs replaced by taps in the
// middle of the board, one a second), pad=CHARS (moves at every frame until the text is CHARS
// long), mode=NAME (the round claimed as another mode's), ticket=ID (as played on that ticket,
// its board kept) or build=NAME (as another build's). A tap is a touch that began and ended at
// one point.

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>

#include "app/round_record.h"

namespace {

using Kind = engine::InputEvent::Kind;

// The first touch that began and ended at one point with no move between: [began, ended].
bool firstTap(const dolve::RoundRecord& r, std::size_t& began, std::size_t& ended) {
  for (std::size_t i = 0; i + 1 < r.inputs.size(); ++i) {
    const engine::InputEvent& a = r.inputs[i];
    const engine::InputEvent& b = r.inputs[i + 1];
    if (a.kind == Kind::Began && b.kind == Kind::Ended && a.x == b.x && a.y == b.y) {
      began = i, ended = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: record_edit score+1|move-tap|drop-tap|invent|pad=CHARS|mode=NAME|ticket=ID|build=NAME < record\n";
    return 2;
  }
  std::string edit = argv[1];
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  dolve::DecodedRecord d = dolve::decodeRecord(text);
  if (!d.record) {
    std::cerr << "record_edit: " << d.error << "\n";
    return 1;
  }
  dolve::RoundRecord r = *d.record;
  std::size_t began = 0, ended = 0;
  if (edit == "score+1") {
    r.score += 1;
  } else if (edit == "move-tap" || edit == "drop-tap") {
    if (!firstTap(r, began, ended)) {
      std::cerr << "record_edit: the record has no tap\n";
      return 1;
    }
    if (edit == "move-tap") {
      r.inputs[began].x -= 1;
      r.inputs[ended].x -= 1;
    } else {
      using Diff = std::vector<engine::InputEvent>::difference_type;
      r.inputs.erase(r.inputs.begin() + static_cast<Diff>(began), r.inputs.begin() + static_cast<Diff>(ended) + 1);
    }
  } else if (edit == "invent") {
    r.inputs.clear();
    for (double t = r.startMs + 1000; t + 100 < r.endMs; t += 1000) {
      engine::InputEvent e;
      e.kind = Kind::Began, e.x = r.w / 2, e.y = r.h / 2, e.time = t;
      e.frames = std::min(r.endFrames, r.startFrames + static_cast<std::int64_t>((t - r.startMs) * 60 / 1000));
      r.inputs.push_back(e);
      e.kind = Kind::Ended, e.time = t + 50, e.frames = std::min(r.endFrames, e.frames + 3);
      r.inputs.push_back(e);
    }
  } else if (edit.rfind("pad=", 0) == 0) {
    // Moves of no finger at every frame of the round, at fractional points, until the text is
    // about CHARS long: a record as long as the server takes, which replays to its end and is
    // refused there.
    std::size_t chars = std::stoul(edit.substr(4));
    std::vector<engine::InputEvent> moves;
    std::size_t perFrame = 1;
    for (;;) {
      moves.clear();
      for (std::int64_t f = r.startFrames + 1; f < r.endFrames; ++f)
        for (std::size_t k = 0; k < perFrame; ++k) {
          engine::InputEvent e;
          e.kind = Kind::Moved, e.frames = f, e.time = engine::Clock::frameTimeOf(r.clockStart, f);
          e.x = 10.25f + static_cast<float>((f * 7 + static_cast<std::int64_t>(k)) % 600);
          e.y = 20.75f + static_cast<float>((f * 13 + static_cast<std::int64_t>(k)) % 900);
          moves.push_back(e);
        }
      dolve::RoundRecord padded = r;
      padded.inputs = moves;
      std::string text = dolve::encodeRecord(padded);
      if (text.size() >= chars || perFrame > 64) {
        // Cut back to the length asked for, a frame's worth at a time.
        while (text.size() > chars && !padded.inputs.empty()) {
          std::size_t drop = std::max<std::size_t>(1, (text.size() - chars) / 12);
          padded.inputs.resize(padded.inputs.size() - std::min(drop, padded.inputs.size()));
          text = dolve::encodeRecord(padded);
        }
        r = padded;
        break;
      }
      perFrame *= 2;
    }
  } else if (edit.rfind("mode=", 0) == 0) {
    r.mode = edit.substr(5);
  } else if (edit.rfind("ticket=", 0) == 0) {
    r.ticket = edit.substr(7);
  } else if (edit.rfind("build=", 0) == 0) {
    r.build = edit.substr(6);
  } else {
    std::cerr << "record_edit: no such edit: " << edit << "\n";
    return 2;
  }
  std::cout << dolve::encodeRecord(r) << "\n";
  return 0;
}
