#pragma once
/// What the game shows of the day's board: the menu's button, the lines of a results screen
/// of its round, and the share text, from what the server last said of it. No text names
/// anything of the board itself, so a share spoils nothing.

#include <optional>
#include <string>
#include <vector>

#include "engine/services_backend.h"

namespace dolve {

/// A day as the server names it ("d2027-01-03") as the game shows it ("JAN 3"); empty for
/// anything else.
std::string dayDate(const std::string& day);

/// The menu's button for the day's board: its date and whether it is played, or OFFLINE while
/// there is none to play (no network, no answer yet).
std::string dayButtonLabel(const engine::DayBoard* day);

/// The lines under a results screen's score for a round of the day's board: round as it was when
/// the round began, now as the server last told it (null offline). The first try shows its place
/// among today's players once the server has it ("WAITING" until then) and the streak; a round
/// played again is for fun.
std::vector<std::string> dayResultLines(const engine::DayBoard& round, const engine::DayBoard* now);

/// The share text of a round of the day's board: the date, the score and, once known, the place.
std::string dayShareText(const engine::DayBoard& round, const engine::DayBoard* now, int score);

}  // namespace dolve
