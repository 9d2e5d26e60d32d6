#include "board/saved_round.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>

#include "board/round.h"
#include "board/rules.h"
#include "engine/random.h"

namespace dolve {

namespace {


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

std::string newRoundId() {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string id;
  for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[digit(device)];
  return id;
}

bool couldHaveKept(const SavedRound& r, const ModeRules& rules, int cols, int rows) {
  if (r.mode != rules.mode) return false;
  // The most one move can score, and the extend's gain if it was used.
  const long long most = pointsFor(cols * rows);
  const int extra = r.extendUsed ? rules.extendAmount : 0;
  // The extend award comes the moment the score reaches it, never before.
  if (r.extendBonusGiven != (r.score >= Round::extendAwardScore)) return false;
  bool shrink = rules.budget == Budget::Shrink;
  // A level is speed mode's alone; the other modes keep a round's starting values.
  if (!shrink && (r.levelPoints != 0 || r.levelTarget != Round::firstLevelTarget ||
                  r.levelSeconds != Round::secondsPerLevel || r.imageScale != 1))
    return false;
  switch (rules.budget) {
    case Budget::Moves: {
      // A kept round has a move left (the last one ends it); each move made scored at most one full board.
      if (r.timeLeft != 0 || r.movesLeft < 1 || r.movesLeft > rules.startBudget + extra) return false;
      long long made = rules.startBudget + extra - r.movesLeft;
      return r.score <= made * most;
    }
    case Budget::Time: {
      if (r.movesLeft != 0 || r.timeLeft < 1 || r.timeLeft > rules.startBudget + extra) return false;
      // A move takes at least the refill's delay, in the seconds the clock has run.
      double ranMs = (rules.startBudget + extra - r.timeLeft + 1) * 1000.0;
      return r.score <= (static_cast<long long>(ranMs / rules.showBlocksDelay) + 1) * most;
    }
    case Budget::Shrink: {
      if (r.movesLeft != 0 || r.timeLeft != 0 || r.levelSeconds != Round::secondsPerLevel) return false;
      // The level goes up by one each time its target is reached, and the target with it.
      if (r.score < rules.startScore || r.levelTarget != Round::firstLevelTarget + (r.score - rules.startScore))
        return false;
      if (r.levelPoints >= r.levelTarget) return false;
      // A level's points are made before its blocks shrink away (an extend gives some seconds more).
      double levelMs = (Round::secondsPerLevel + rules.extendAmount) * 1000.0;
      if (r.levelTarget - 1 > (static_cast<long long>(levelMs / rules.showBlocksDelay) + 1) * most) return false;
      double grown = 1.0 / (Round::secondsPerLevel * 60) * (extra * 60);
      return r.imageScale > Round::shrunkAway && r.imageScale <= 1 + grown + 1e-9;
    }
  }
  return false;
}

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
      {"record", r.record},
      {"id", r.id},
  };
}

std::optional<SavedRound> savedRoundFromJson(const nlohmann::json& t, int cols, int rows) {
  if (!t.is_object()) return std::nullopt;
  SavedRound r;
  bool ok = text(t, "mode", r.mode) && text(t, "generator", r.generator) &&
            wholeNumber(t, "score", 0, maxCount, r.score) && wholeNumber(t, "bestCombo", 0, cols * rows, r.bestCombo) &&
            wholeNumber(t, "movesLeft", 0, maxCount, r.movesLeft) &&
            wholeNumber(t, "timeLeft", 0, maxCount, r.timeLeft) && number(t, "msToTick", 0, 1000, r.msToTick) &&
            wholeNumber(t, "levelPoints", 0, maxCount, r.levelPoints) &&
            wholeNumber(t, "levelTarget", 0, maxCount, r.levelTarget) &&
            number(t, "levelSeconds", 0, 1e9, r.levelSeconds) && number(t, "imageScale", 0, 10, r.imageScale) &&
            flag(t, "extendUsed", r.extendUsed) && flag(t, "extendBonusGiven", r.extendBonusGiven);
  if (!ok) return std::nullopt;
  // A round kept by a build before records went on has none: it plays on unranked.
  if (t.contains("record") && !text(t, "record", r.record)) return std::nullopt;
  if (t.contains("id") && (!text(t, "id", r.id) || r.id.size() > maxRoundIdChars ||
                           !std::all_of(r.id.begin(), r.id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })))
    return std::nullopt;
  engine::Random check;
  if (!check.setState(r.generator)) return std::nullopt;
  auto board = t.find("board");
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
