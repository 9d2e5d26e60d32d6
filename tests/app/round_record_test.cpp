// A round's record reads back as it was written, and nothing but a whole record reads at all.

#include "app/round_record.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dolve::RoundRecord;
using Kind = engine::InputEvent::Kind;

// The point defaults to 0, 0 for the kinds of input that carry none, such as Cancelled and App.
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
  // A quarter of a millisecond off the frame's own time, so the start is neither on a frame nor a
  // whole millisecond and has to be kept in full.
  r.startMs = engine::Clock::frameTimeOf(r.clockStart, 100) + 0.25;  // raw
  r.ticket = "T0ket4Zq9";
  r.seed = 4'294'967'295;  // the largest seed a board takes
  r.paint = 3, r.extend = 12;
  // The clock start is read through the reference at each call, so r.clockStart must be set before
  // at is first used.
  auto at = [&](std::int64_t f) { return engine::Clock::frameTimeOf(r.clockStart, f); };
  r.inputs.push_back(input(Kind::Began, 130, at(130), 212, 500));                 // on a frame, whole point
  r.inputs.push_back(input(Kind::Moved, 131, std::ceil(at(131)) + 3, 180, 640));  // whole ms, steps back
  r.inputs.push_back(input(Kind::Moved, 132, at(132) + 0.5, 180.25f, 639.5f));    // raw time and point
  // This shares frame 132 with the move before it. Only the times, 0.5 and 0.75 past the frame,
  // put the two in order.
  r.inputs.push_back(input(Kind::Ended, 132, at(132) + 0.75, 0, 0));
  r.inputs.push_back(input(Kind::Cancelled, 9000, at(9000)));
  engine::InputEvent key = input(Kind::Key, 9001, std::ceil(at(9001)));
  // The key carries a time of its own that must equal the input's. resumedTwice copies it again
  // when it moves the inputs to another clock.
  key.key = {engine::Key::Right, false, true, true, key.time};
  r.inputs.push_back(key);
  engine::InputEvent app = input(Kind::App, 9001, std::ceil(at(9001)));
  app.app = engine::AppEvent::FocusLost;
  r.inputs.push_back(app);
  // For a resize, x and y are the new width and height. It stays the last input, because the
  // refusal cases reach it through inputs.back().
  r.inputs.push_back(input(Kind::Resize, 9050, at(9050), 475, 960));
  r.endFrames = 9100, r.endMs = at(9100);
  r.score = 17;
  return r;
}

/// The same round kept and carried on twice: its second run on another clock, content area
/// and stock from input 4, its third from after the last input, without an input of its own.
RoundRecord resumedTwice() {
  RoundRecord r = everyKind();
  RoundRecord::Resume second;
  // An index from 0: the first run keeps inputs 0 to 3, and the second begins with the Cancelled
  // one.
  second.firstInput = 4;
  // The kept frame and time are read on the clock of the run that ended, here the first. Frame 133
  // comes just after that run's last input, at frame 132.
  second.keptFrames = 133, second.keptMs = std::ceil(engine::Clock::frameTimeOf(r.clockStart, 133)) + 2;
  second.platform = engine::Platform::Android;
  second.w = 432, second.h = 960, second.pixelScale = 2;
  second.clockStart = 1'766'000'900'123.5;
  second.startFrames = 40, second.startMs = engine::Clock::frameTimeOf(second.clockStart, 40);
  second.paint = 2, second.extend = 11;
  RoundRecord::Resume third = second;
  // With eight inputs this is 8, one past the last index, which is how a run without inputs is
  // written.
  third.firstInput = r.inputs.size();
  // The run that ended here is the second, so its clock gives the time. Frame 9050 is also the
  // frame of the last input, the earliest at which the run can have been kept.
  third.keptFrames = 9050, third.keptMs = engine::Clock::frameTimeOf(second.clockStart, 9050);
  third.clockStart = 0, third.startFrames = 0, third.startMs = 0;
  // The inputs from the fourth on are on the second run's clock.
  for (std::size_t i = second.firstInput; i < r.inputs.size(); ++i) {
    // Each time is moved to the second clock in the form it had. One exactly on its frame stays
    // exactly on it, and any other keeps its distance from the frame time rounded up: the key, at
    // distance 0, becomes ceil(now).
    engine::InputEvent& e = r.inputs[i];
    double before = engine::Clock::frameTimeOf(r.clockStart, e.frames);
    double now = engine::Clock::frameTimeOf(second.clockStart, e.frames);
    e.time = e.time == before ? now : std::ceil(now) + (e.time - std::ceil(before));
    if (e.kind == Kind::Key) e.key.time = e.time;
  }
  r.resumes = {second, third};
  // The end belongs to the last run, whose clock starts at 0, so frame 300 is counted from there
  // and may be lower than the frames of earlier inputs.
  r.endFrames = 300, r.endMs = engine::Clock::frameTimeOf(0, 300);
  return r;
}

TEST(RoundRecord, ReadsBackExactlyAsWritten) {
  for (const RoundRecord& r : {everyKind(), resumedTwice()}) {
    std::string text = dolve::encodeRecord(r);
    auto back = dolve::decodeRecord(text);
    // The assertion ends the test here, so the empty optional is not dereferenced below.
    ASSERT_TRUE(back.record) << back.error;
    EXPECT_EQ(*back.record, r);
    // The alphabet has no '=', so a padded text would fail as well.
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << "base64url, safe in an address and in JSON";
  }
}

TEST(RoundRecord, EveryCutOfARecordIsRefused) {
  for (const RoundRecord& r : {everyKind(), resumedTwice()}) {
    std::string text = dolve::encodeRecord(r);
    // n runs from the empty text to one character short of the whole, so the complete record,
    // which does read, is never tried.
    for (std::size_t n = 0; n < text.size(); ++n) {
      auto d = dolve::decodeRecord(text.substr(0, n));
      EXPECT_FALSE(d.record) << "cut to " << n << " of " << text.size();
      EXPECT_FALSE(d.error.empty());
    }
  }
}

TEST(RoundRecord, WhatIsNoRecordIsRefusedWithItsReason) {
  std::string good = dolve::encodeRecord(everyKind());
  RoundRecord backwards = everyKind();
  // The input of frame 9000 now comes first and is followed by one of frame 131.
  std::swap(backwards.inputs[0], backwards.inputs[4]);
  RoundRecord tooLong = everyKind();
  // At 60 frames a second this is an hour and one second. The end time below is moved with the
  // frame, so the two still agree and the length is the one thing wrong.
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
  // One more than 4,294,967,295, the seed that everyKind uses and that reads back. The shift needs
  // the 64-bit type.
  bigSeed.seed = std::int64_t{1} << 32;
  RoundRecord keptBeforeItsInput = resumedTwice();
  // The first run's last inputs are at frame 132, so a run kept at 131 would end before them. The
  // time is set to match the frame.
  keptBeforeItsInput.resumes[0].keptFrames = 131;
  keptBeforeItsInput.resumes[0].keptMs = engine::Clock::frameTimeOf(keptBeforeItsInput.clockStart, 131);
  RoundRecord resumesBackwards = resumedTwice();
  // firstInput now goes 8, then 4.
  std::swap(resumesBackwards.resumes[0], resumesBackwards.resumes[1]);
  RoundRecord longOverRuns = resumedTwice();  // three runs of 25 minutes each
  // 60 * 1500 frames are 25 minutes. No run passes an hour alone, but the three make 75 minutes,
  // so this is refused only if the lengths are added up.
  longOverRuns.resumes[0].keptFrames = longOverRuns.startFrames + 60 * 1500;
  longOverRuns.resumes[0].keptMs = engine::Clock::frameTimeOf(longOverRuns.clockStart, longOverRuns.resumes[0].keptFrames);
  // Only the first run's inputs are left, so both later runs start at 4, the new size, and have
  // none of their own.
  longOverRuns.inputs.resize(4);
  for (auto& resume : longOverRuns.resumes) resume.firstInput = 4;
  longOverRuns.resumes[1].keptFrames = longOverRuns.resumes[0].startFrames + 60 * 1500;
  longOverRuns.resumes[1].keptMs =
      engine::Clock::frameTimeOf(longOverRuns.resumes[0].clockStart, longOverRuns.resumes[1].keptFrames);
  longOverRuns.endFrames = 60 * 1500, longOverRuns.endMs = engine::Clock::frameTimeOf(0, longOverRuns.endFrames);
  std::string flipped = good;
  // Writing 'A' over an 'A' would change nothing, so that one case gets 'B'.
  flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string text;
    // Part of the expected error. An empty reason is found in any text, so the changed character
    // need only be refused, whatever the error says.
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
      {"a run kept before its last input", dolve::encodeRecord(keptBeforeItsInput), "resume 1 is out of time"},
      {"resumes out of order", dolve::encodeRecord(resumesBackwards), "comes before no input"},
      {"runs of more than an hour together", dolve::encodeRecord(longOverRuns), "longer than any round"},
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
