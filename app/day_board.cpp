/*
 * Turns the server's day records into display text, keeping no state. The texts about a round take
 * two records: the one from its start tells which day it was and whether it was a replay, the
 * latest one supplies place and streak.
 */
#include "app/day_board.h"

#include <cctype>

namespace dolve {

namespace {

// The server's word on the day the round was of, once it knows the account's place there.
const engine::DayBoard* placed(const engine::DayBoard& round, const engine::DayBoard* now) {
  // A record for another day, as after midnight, or one with place 0 counts as no answer.
  return now && now->day == round.day && now->place > 0 ? now : nullptr;
}

}  // namespace

std::string dayDate(const std::string& day) {
  static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // The length is tested first, so the fixed positions read here and below all exist.
  if (day.size() != 11 || day[0] != 'd' || day[5] != '-' || day[8] != '-') return {};
  for (std::size_t i : {1u, 2u, 3u, 4u, 6u, 7u, 9u, 10u})
    if (!std::isdigit(static_cast<unsigned char>(day[i]))) return {};
  int month = (day[6] - '0') * 10 + (day[7] - '0');
  int date = (day[9] - '0') * 10 + (day[10] - '0');
  // Keeps month - 1 inside the twelve names; going through numbers also drops the leading zero, so
  // "d2027-01-03" gives "JAN 3".
  if (month < 1 || month > 12 || date < 1 || date > 31) return {};
  return std::string(months[month - 1]) + " " + std::to_string(date);
}

std::string dayButtonLabel(const engine::DayBoard* day) {
  std::string date = day ? dayDate(day->day) : std::string();
  // Covers both a null day and an unreadable name, so day can be dereferenced below.
  if (date.empty()) return "DAILY: OFFLINE";
  return day->played ? date + ": PLAYED" : "DAILY: " + date;
}

std::vector<std::string> dayResultLines(const engine::DayBoard& round, const engine::DayBoard* now) {
  // Tests the starting record, since the latest one may already count this round as played.
  if (round.played) return {"PLAYED FOR FUN"};
  const engine::DayBoard* heard = placed(round, now);
  if (!heard) return {"TODAY: WAITING"};
  std::string days = std::to_string(heard->streak) + (heard->streak == 1 ? " DAY" : " DAYS");
  return {"TODAY #" + std::to_string(heard->place) + " OF " + std::to_string(heard->players), "STREAK: " + days};
}

std::string dayShareText(const engine::DayBoard& round, const engine::DayBoard* now, int score) {
  std::string text = "Today's Dolve board, " + dayDate(round.day) + ": " + std::to_string(score) + " points";
  if (const engine::DayBoard* heard = placed(round, now))
    text += ", #" + std::to_string(heard->place) + " of " + std::to_string(heard->players);
  return text + ". Can you Dolve better?";
}

}  // namespace dolve
