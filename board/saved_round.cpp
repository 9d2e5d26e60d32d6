/*
 * Turns a kept round into JSON and back. Writing copies the fields as they are; reading trusts
 * none of them and gives either a complete round or nothing, so a caller never gets one half
 * filled. The board travels as one string per row with a letter per cell, and one table serves
 * both directions of that coding.
 */
#include "board/saved_round.h"

#include <cmath>

#include "engine/random.h"

namespace dolve {

namespace {

// Fits a 32-bit int with room left for the round to add to a restored count.
constexpr int maxCount = 1000000000;

struct Letter {
  char letter;
  const char* colorname;
};
constexpr Letter letters[] = {{'R', "red"},   {'Y', "yellow"}, {'B', "blue"},
                              {'G', "green"}, {'O', "orange"}, {'P', "purple"}};

// The range is checked in 64 bits before the narrowing to int, so 5000000000 is refused, not
// wrapped. On failure out keeps its value, as in the three readers below.
bool wholeNumber(const nlohmann::json& t, const char* key, int lo, int hi, int& out) {
  auto it = t.find(key);
  if (it == t.end() || !it->is_number_integer()) return false;
  auto v = it->get<std::int64_t>();
  if (v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Whole numbers pass too, so a scale written as 1 reads as 1.0.
bool number(const nlohmann::json& t, const char* key, double lo, double hi, double& out) {
  auto it = t.find(key);
  if (it == t.end() || !it->is_number()) return false;
  double v = it->get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool flag(const nlohmann::json& t, const char* key, bool& out) {
  auto it = t.find(key);
  if (it == t.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

bool text(const nlohmann::json& t, const char* key, std::string& out) {
  auto it = t.find(key);
  if (it == t.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

// An unknown name becomes '?', which colorOfLetter does not know, so a board holding one is
// refused when read back.
char letterOf(const std::string& colorname) {
  for (const Letter& l : letters)
    if (colorname == l.colorname) return l.letter;
  return '?';
}

std::string colorOfLetter(char letter) {
  for (const Letter& l : letters)
    if (letter == l.letter) return l.colorname;
  return {};
}

nlohmann::json toJson(const SavedRound& r) {
  return {
      {"mode", r.mode},
      {"board", r.rows},
      {"generator", r.generator},
      {"score", r.score},
      {"bestCombo", r.bestCombo},
      {"movesLeft", r.movesLeft},
      {"timeLeft", r.timeLeft},
      {"msToTick", r.msToTick},
      {"levelPoints", r.levelPoints},
      {"levelTarget", r.levelTarget},
      {"levelSeconds", r.levelSeconds},
      {"imageScale", r.imageScale},
      {"extendUsed", r.extendUsed},
      {"extendBonusGiven", r.extendBonusGiven},
  };
}

std::optional<SavedRound> savedRoundFromJson(const nlohmann::json& t, int cols, int rows) {
  if (!t.is_object()) return std::nullopt;
  SavedRound r;
  // The first field that is missing, of the wrong type or out of range stops the chain. A combo
  // cannot exceed the board's cells; imageScale may pass 1 because an extend is not capped at full
  // size.
  bool ok = text(t, "mode", r.mode) && text(t, "generator", r.generator) &&
            wholeNumber(t, "score", 0, maxCount, r.score) && wholeNumber(t, "bestCombo", 0, cols * rows, r.bestCombo) &&
            wholeNumber(t, "movesLeft", 0, maxCount, r.movesLeft) &&
            wholeNumber(t, "timeLeft", 0, maxCount, r.timeLeft) && number(t, "msToTick", 0, 1000, r.msToTick) &&
            wholeNumber(t, "levelPoints", 0, maxCount, r.levelPoints) &&
            wholeNumber(t, "levelTarget", 0, maxCount, r.levelTarget) &&
            number(t, "levelSeconds", 0, 1e9, r.levelSeconds) && number(t, "imageScale", 0, 10, r.imageScale) &&
            flag(t, "extendUsed", r.extendUsed) && flag(t, "extendBonusGiven", r.extendBonusGiven);
  if (!ok) return std::nullopt;
  // A throwaway generator tries the state; the round keeps only the text.
  engine::Random check;
  if (!check.setState(r.generator)) return std::nullopt;
  auto board = t.find("board");
  // The caller's board size decides: a round kept from a board of other dimensions is refused.
  if (board == t.end() || !board->is_array() || board->size() != static_cast<std::size_t>(rows)) return std::nullopt;
  for (const auto& row : *board) {
    if (!row.is_string()) return std::nullopt;
    auto s = row.get<std::string>();
    if (s.size() != static_cast<std::size_t>(cols)) return std::nullopt;
    for (char c : s)
      if (colorOfLetter(c).empty()) return std::nullopt;
    r.rows.push_back(s);
  }
  return r;
}

}  // namespace dolve
