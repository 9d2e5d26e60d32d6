#pragma once
/// A round in progress as the data folder keeps it, so that a round closed by the player or
/// ended by the system carries on at the next start exactly where it stood: the mode, every
/// cell's colour, the score and best combo, what the mode has left (moves; seconds and the
/// milliseconds to the next tick; the level's points, target, seconds and the blocks' shrink),
/// whether extend was used and its bonus given, the board's colour generator, and the round's
/// record so far, which the resumed round carries on (round_record.h). This file and
/// saved_round.cpp are the one place that knows how a round is written down.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/modes.h"

namespace dolve {

struct SavedRound {
  std::string mode;               ///< gameMode: "moves", "timed", "speed"
  std::vector<std::string> rows;  ///< the board's colours as rows of letters (R Y B G O P), top row first
  std::string generator;          ///< the board's colour generator (engine::Random::state)
  int score = 0;                  ///< totalScore; in speed mode the level
  int bestCombo = 0;
  int movesLeft = 0;
  int timeLeft = 0;
  double msToTick = 1000;  ///< timed: from the moment kept to the next clock tick
  int levelPoints = 0, levelTarget = 0;
  double levelSeconds = 0;
  double imageScale = 1;  ///< speed: the blocks' shrink
  bool extendUsed = false;
  bool extendBonusGiven = false;
  std::string record;  ///< the round's record up to the moment kept; empty when it has none
  /// The round's own id (newRoundId), the same in every run: a round the game ends twice (it
  /// was killed after sending its score and before counting it) still has one score. Empty for
  /// a round kept by a build before ids, which gets one when it is carried on.
  std::string id;
};

/// A fresh id for a round starting now: 16 hexadecimal digits, from the system's randomness.
std::string newRoundId();

/// The round as JSON.
nlohmann::json toJson(const SavedRound& round);
/// A round read back from JSON, for a board of cols by rows; nothing when anything is missing,
/// of the wrong type or out of range, so a damaged file never reaches a board.
std::optional<SavedRound> savedRoundFromJson(const nlohmann::json& table, int cols, int rows);

/// Whether the game could have kept the round, under the rules of its mode, on a board of cols
/// by rows: a round still in play (a move or a second left, blocks not shrunk away), a score its
/// moves or its time could have reached, a level reached level by level, and the fields of the
/// other modes as a round starts them. A file that holds anything else was not written by the
/// game, and is not played on.
bool couldHaveKept(const SavedRound& round, const ModeRules& rules, int cols, int rows);

/// The longest id read back.
constexpr std::size_t maxRoundIdChars = 32;

/// The letter of a colour name ('?' for none) and the colour name of a letter (empty for none).
char letterOf(const std::string& colorname);
std::string colorOfLetter(char letter);

}  // namespace dolve
