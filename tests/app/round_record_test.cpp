// A round's record reads back as it was written, and nothing but a whole record reads at all.

#include "app/round_record.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dolve::RoundRecord;
using Kind = engine::InputEvent::Kind;

engine::InputEvent input(Kind kind, std::int64_t frames, double time, float x = 0, float y = 0) {
  engine::InputEvent e;
  e.kind = kind, e.frames = frames, e.time = time, e.x = x, e.y = y;
  return e;
}

/// A record with every kind of input and every way of keeping a time and a point.
RoundRecord everyKind() {
  RoundRecord r;
  r.build = dolve::buildName();
  r.mode = "speed";
  r.platform = engine::Platform::iOS;
  r.w = 540, r.h = 960, r.pixelScale = 2.75f;
  r.clockStart = 1'766'000'000'000;
  r.startFrames = 100;
  r.startMs = engine::Clock::frameTimeOf(r.clockStart, 100) + 0.25;  // raw
  r.ticket = "T0ket4Zq9";
  r.seed = 4'294'967'295;  // the largest seed a board takes
  r.paint = 3, r.extend = 12;
  auto at = [&](std::int64_t f) { return engine::Clock::frameTimeOf(r.clockStart, f); };
  r.inputs.push_back(input(Kind::Began, 130, at(130), 212, 500));                 // on a frame, whole point
  r.inputs.push_back(input(Kind::Moved, 131, std::ceil(at(131)) + 3, 180, 640));  // whole ms, steps back
  r.inputs.push_back(input(Kind::Moved, 132, at(132) + 0.5, 180.25f, 639.5f));    // raw time and point
  r.inputs.push_back(input(Kind::Ended, 132, at(132) + 0.75, 0, 0));
  r.inputs.push_back(input(Kind::Cancelled, 9000, at(9000)));
  engine::InputEvent key = input(Kind::Key, 9001, std::ceil(at(9001)));
  key.key = {engine::Key::Right, false, true, true, key.time};
  r.inputs.push_back(key);
  engine::InputEvent app = input(Kind::App, 9001, std::ceil(at(9001)));
  app.app = engine::AppEvent::FocusLost;
  r.inputs.push_back(app);
  r.inputs.push_back(input(Kind::Resize, 9050, at(9050), 475, 960));
  r.endFrames = 9100, r.endMs = at(9100);
  r.score = 17;
  return r;
}

TEST(RoundRecord, ReadsBackExactlyAsWritten) {
  RoundRecord r = everyKind();
  std::string text = dolve::encodeRecord(r);
  auto back = dolve::decodeRecord(text);
  ASSERT_TRUE(back.record) << back.error;
  EXPECT_EQ(*back.record, r);
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos)
      << "base64url, safe in an address and in JSON";
}

TEST(RoundRecord, EveryCutOfARecordIsRefused) {
  std::string text = dolve::encodeRecord(everyKind());
  for (std::size_t n = 0; n < text.size(); ++n) {
    auto d = dolve::decodeRecord(text.substr(0, n));
    EXPECT_FALSE(d.record) << "cut to " << n << " of " << text.size();
    EXPECT_FALSE(d.error.empty());
  }
}

TEST(RoundRecord, WhatIsNoRecordIsRefusedWithItsReason) {
  std::string good = dolve::encodeRecord(everyKind());
  RoundRecord backwards = everyKind();
  std::swap(backwards.inputs[0], backwards.inputs[4]);
  RoundRecord tooLong = everyKind();
  tooLong.endFrames = tooLong.startFrames + 60 * 3600 + 60;
  tooLong.endMs = engine::Clock::frameTimeOf(tooLong.clockStart, tooLong.endFrames);
  RoundRecord offScreen = everyKind();
  offScreen.w = 6400;
  RoundRecord resizedOff = everyKind();
  resizedOff.inputs.back().x = 641;
  RoundRecord resizedToNothing = everyKind();
  resizedToNothing.inputs.back().y = 0;
  RoundRecord badTicket = everyKind();
  badTicket.ticket = "T0/../x";
  RoundRecord longTicket = everyKind();
  longTicket.ticket = std::string(dolve::maxTicketChars + 1, 'T');
  RoundRecord bigSeed = everyKind();
  bigSeed.seed = std::int64_t{1} << 32;
  std::string flipped = good;
  flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "empty"},
      {"not base64url", "a record?", "not base64url"},
      {"base64url of something else", "aGVsbG8gd29ybGQ", "not a round record"},
      {"a character changed", flipped, ""},
      {"inputs out of order", dolve::encodeRecord(backwards), "out of time"},
      {"a round of more than an hour", dolve::encodeRecord(tooLong), "longer than any round"},
      {"a content area no game has", dolve::encodeRecord(offScreen), "content area"},
      {"a resize wider than the content area", dolve::encodeRecord(resizedOff), "no screen shows"},
      {"a resize to no height", dolve::encodeRecord(resizedToNothing), "no screen shows"},
      {"a ticket with what no ticket has", dolve::encodeRecord(badTicket), "ticket"},
      {"a ticket longer than any", dolve::encodeRecord(longTicket), "cut short"},
      {"a seed no board takes", dolve::encodeRecord(bigSeed), "seed"},
      {"longer than any record", std::string(dolve::maxRecordChars + 1, 'A'), "at most"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = dolve::decodeRecord(c.text);
    EXPECT_FALSE(d.record);
    EXPECT_NE(d.error.find(c.reason), std::string::npos) << d.error;
  }
}

}  // namespace
