// What the game shows of the day's board, from what the server last said: the menu's button,
// the results' lines and the share text, before and after the server has placed the round.

#include "app/day_board.h"

#include <gtest/gtest.h>

namespace {

using engine::DayBoard;

// With the defaults, board(day, true) is a round that was sent but has no place yet: place 0 of 0.
DayBoard board(std::string day, bool played, long long place = 0, long long players = 0, long long streak = 0) {
  DayBoard d;
  d.board = "CgkDolveDaily001";
  d.day = std::move(day);
  d.ticket = {"day0000001", 77, 0};
  d.played = played, d.place = place, d.players = players, d.streak = streak;
  return d;
}

// The form is strict: a leading d, two-digit month and day, and neither of them 00. "d2027-1-03x"
// is as long as a good day, so checking the length alone would let it through.
TEST(DayBoard, TheDateIsShownAsMonthAndDayAndAnythingElseAsNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"d2027-01-03", "JAN 3"}, {"d2026-12-31", "DEC 31"}, {"d2001-03-14", "MAR 14"},
      {"2027-01-03", ""},       {"d2027-13-01", ""},       {"d2027-00-10", ""},
      {"d2027-01-00", ""},      {"d2027-1-03x", ""},       {"", ""},
  };
  for (const auto& [day, shown] : cases) EXPECT_EQ(dolve::dayDate(day), shown) << day;
}

TEST(DayBoard, TheMenuButtonSaysTheDateWhetherPlayedOrThatThereIsNone) {
  DayBoard fresh = board("d2027-01-03", false), played = board("d2027-01-03", true, 3, 12, 2);
  // Its day is not a date, so the button falls back to the same label as having no board at all.
  DayBoard odd = board("tomorrow", false);
  EXPECT_EQ(dolve::dayButtonLabel(&fresh), "DAILY: JAN 3");
  EXPECT_EQ(dolve::dayButtonLabel(&played), "JAN 3: PLAYED");
  EXPECT_EQ(dolve::dayButtonLabel(nullptr), "DAILY: OFFLINE");
  EXPECT_EQ(dolve::dayButtonLabel(&odd), "DAILY: OFFLINE");
}

TEST(DayBoard, TheFirstTryShowsItsPlaceOnceTheServerHasItAndARoundPlayedAgainIsForFun) {
  DayBoard first = board("d2027-01-03", false);
  DayBoard placed = board("d2027-01-03", true, 3, 12, 2), once = board("d2027-01-03", true, 1, 1, 1);
  // nextDay does hold a place, 1 of 5, but for January 4; it must not be shown for a round played
  // on January 3.
  DayBoard sentNotPlaced = board("d2027-01-03", true), nextDay = board("d2027-01-04", true, 1, 5, 3);
  struct Case {
    const char* what;
    // The board the round was played on, with its played flag as it was then; now is the latest
    // board, null when there is none.
    const DayBoard& round;
    const DayBoard* now;
    std::vector<std::string> lines;
    std::string share;
  };
  const Case cases[] = {
      {"offline", first, nullptr, {"TODAY: WAITING"}, "Today's Dolve board, JAN 3: 412 points. Can you Dolve better?"},
      {"sent, no place yet",
       first,
       &sentNotPlaced,
       {"TODAY: WAITING"},
       "Today's Dolve board, JAN 3: 412 points. Can you Dolve better?"},
      {"placed",
       first,
       &placed,
       {"TODAY #3 OF 12", "STREAK: 2 DAYS"},
       "Today's Dolve board, JAN 3: 412 points, #3 of 12. Can you Dolve better?"},
      {"the only player",
       first,
       &once,
       {"TODAY #1 OF 1", "STREAK: 1 DAY"},
       "Today's Dolve board, JAN 3: 412 points, #1 of 1. Can you Dolve better?"},
      {"the server has moved on to the next day",
       first,
       &nextDay,
       {"TODAY: WAITING"},
       "Today's Dolve board, JAN 3: 412 points. Can you Dolve better?"},
  };
  // Both texts are checked from the same pair of boards, so the results' lines and the share text
  // agree on whether a place is known. The 412 points appear in the share text alone.
  for (const Case& c : cases) {
    EXPECT_EQ(dolve::dayResultLines(c.round, c.now), c.lines) << c.what;
    EXPECT_EQ(dolve::dayShareText(c.round, c.now, 412), c.share) << c.what;
  }
  // The round's own board already says played, so this is a repeat: the place 3 of 12 held by
  // placed is left out, though the day matches.
  DayBoard again = board("d2027-01-03", true, 3, 12, 2);
  EXPECT_EQ(dolve::dayResultLines(again, &placed), std::vector<std::string>{"PLAYED FOR FUN"});
}

}  // namespace
