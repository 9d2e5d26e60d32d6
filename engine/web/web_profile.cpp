/*
 * Keeps the player's scores, best round records and achievements in memory and rewrites them as
 * one JSON file after a change. The constructor fills them from that file, or sets an unreadable
 * one aside and starts empty. Scores stay in the order they were submitted, and both the trimming
 * in addRecordedScore() and the latest mark in best() rely on that order.
 */
#include "engine/web/web_profile.h"

#include <algorithm>
#include <utility>

#include "engine/utf8.h"

namespace engine::web {

namespace {

// All three fields are checked before any output is written, so a false return leaves the caller's
// variables as they were.
bool readScore(const nlohmann::json& j, std::string& board, long long& value, double& timeMs) {
  if (!j.is_object()) return false;
  auto b = j.find("board"), v = j.find("value"), t = j.find("timeMs");
  if (b == j.end() || v == j.end() || t == j.end() || !b->is_string() || !v->is_number_integer() || !t->is_number())
    return false;
  board = b->get<std::string>(), value = v->get<long long>(), timeMs = t->get<double>();
  return true;
}

}  // namespace

WebProfile::WebProfile(JsonStore& store, std::string playerName, TextOut warnings)
    : store_(store), player_(utf8::clean(playerName)), warnings_(std::move(warnings)) {
  JsonStore::Loaded loaded = store_.load(fileName);
  // No file yet is an ordinary first run: the profile stays empty and nothing is reported.
  if (loaded.status == JsonStore::Loaded::Status::Missing) return;
  bool ok = loaded.status == JsonStore::Loaded::Status::Loaded && loaded.value.is_object();
  if (ok) {
    const nlohmann::json& v = loaded.value;
    if (auto s = v.find("scores"); s != v.end() && s->is_array()) {
      for (const auto& e : *s) {
        Score score;
        if (readScore(e, score.board, score.value, score.timeMs)) {
          if (auto r = e.find("round"); r != e.end() && r->is_string()) score.round = r->get<std::string>();
          // Numbers follow the order in the file, which save() writes in submission order, so age
          // still decides between equal scores after a reload.
          score.seq = nextSeq_++;
          scores_.push_back(std::move(score));
        }
      }
    }
    if (auto b = v.find("bestRounds"); b != v.end() && b->is_object()) {
      for (const auto& [board, round] : b->items()) {
        // A malformed entry is skipped by itself; the rest of the profile still loads.
        if (!round.is_object()) continue;
        auto value = round.find("value"), record = round.find("record");
        if (value != round.end() && value->is_number_integer() && record != round.end() && record->is_string())
          bestRounds_[board] = {value->get<long long>(), record->get<std::string>()};
      }
    }
    if (auto a = v.find("achievements"); a != v.end() && a->is_object()) {
      for (const auto& [id, t] : a->items())
        if (t.is_number()) unlocked_[id] = t.get<double>();
    }
    return;
  }
  // Reached when the file could not be read as a JSON object. It is moved aside before any save
  // can write over it, and the warning tells where it went.
  std::string error, keptAs;
  if (store_.setAside(fileName, ".bad", badCopiesKept, &keptAs, &error))
    warnings_ << "dolve: " << store_.path(fileName) << " is not a game-services profile ("
              << (loaded.error.empty() ? "not a JSON object" : loaded.error) << "); kept as " << keptAs
              << ", starting a fresh one\n";
  else
    warnings_ << "dolve: " << store_.path(fileName) << " is not a game-services profile and " << error << "\n";
}

bool WebProfile::save() {
  nlohmann::json scores = nlohmann::json::array();
  for (const Score& s : scores_) {
    nlohmann::json score = {{"board", s.board}, {"value", s.value}, {"timeMs", s.timeMs}};
    // Only scores tied to a round carry this field, and the constructor accepts its absence.
    if (!s.round.empty()) score["round"] = s.round;
    scores.push_back(std::move(score));
  }
  nlohmann::json achievements = nlohmann::json::object();
  for (const auto& [id, t] : unlocked_) achievements[id] = t;
  nlohmann::json rounds = nlohmann::json::object();
  for (const auto& [board, r] : bestRounds_) rounds[board] = {{"value", r.value}, {"record", r.record}};
  std::string error;
  if (store_.save(fileName, {{"scores", scores}, {"achievements", achievements}, {"bestRounds", rounds}}, &error))
    return true;
  warnings_ << "dolve: " << error << "\n";
  return false;
}

bool WebProfile::addScore(const std::string& board, long long value, double timeMs) {
  // With no record and no round, the best round is left alone and no earlier score is replaced.
  return addRecordedScore(board, value, timeMs, {}, {});
}

bool WebProfile::addRecordedScore(const std::string& board, long long value, double timeMs,
                                  const std::string& record, const std::string& round) {
  // Only a higher score replaces the round kept: of equal ones the first stays. Saved with the
  // score, in the same write.
  auto kept = bestRounds_.find(board);
  // With 500 kept, another 500 changes nothing and 501 takes its place. A negative value or an
  // empty record never becomes the best round.
  if (!record.empty() && value >= 0 && (kept == bestRounds_.end() || value > kept->second.value))
    bestRounds_[board] = {value, record};
  // A round ended again (carried on after a kill before it was counted) replaces its score.
  if (!round.empty()) std::erase_if(scores_, [&round](const Score& s) { return s.round == round; });
  scores_.push_back({board, value, timeMs, nextSeq_++, round});
  // The pointers are gathered only after the push, which may move the whole vector. The new score
  // is last in scores_, so mine.back() is the one just added.
  std::vector<Score*> mine;
  for (Score& s : scores_)
    if (s.board == board) mine.push_back(&s);
  if (mine.size() > scoresKept) {
    // Drops the lowest (of equals, the latest submitted) that is not the one just added.
    Score* drop = nullptr;
    // With 10, 5 and 5 stored and a new 1, the later 5 is dropped: the new score stays even though
    // it is the lowest.
    for (Score* s : mine)
      if (s != mine.back() && (!drop || s->value < drop->value || (s->value == drop->value && s->seq > drop->seq)))
        drop = s;
    // The number is copied out because erasing shifts the elements that drop points into.
    long long gone = drop->seq;
    std::erase_if(scores_, [gone](const Score& s) { return s.seq == gone; });
  }
  return save();
}

std::string WebProfile::bestRecord(const std::string& board) const {
  auto kept = bestRounds_.find(board);
  return kept == bestRounds_.end() ? std::string() : kept->second.record;
}

bool WebProfile::unlock(const std::string& id, double timeMs) {
  // The first unlock time stands; a repeat succeeds without a write.
  if (unlocked_.count(id)) return true;
  unlocked_[id] = timeMs;
  return save();
}

std::vector<ScoreEntry> WebProfile::best(const std::string& board, int n) const {
  std::vector<const Score*> mine;
  for (const Score& s : scores_)
    if (s.board == board) mine.push_back(&s);
  std::vector<ScoreEntry> out;
  if (mine.empty() || n <= 0) return out;
  // Read before sorting, while the last element is still the newest submission.
  long long latest = mine.back()->seq;
  // Stable, so equal scores keep their submission order. Scores 30, 50, 50 with n = 2 give both
  // 50s, the earlier first and the second marked as latest; had 30 come last, no returned entry
  // would be marked.
  std::stable_sort(mine.begin(), mine.end(), [](const Score* a, const Score* b) { return a->value > b->value; });
  for (const Score* s : mine) {
    if (static_cast<int>(out.size()) >= n) break;
    out.push_back({player_, s->value, s->timeMs, s->seq == latest});
  }
  return out;
}

std::map<std::string, double> WebProfile::unlocked() const { return unlocked_; }

}  // namespace engine::web
