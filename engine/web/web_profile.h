#pragma once
/// The page's game-services backend: the local player's profile as one JSON file,
/// services.json in the documents folder, written whole (atomically) at every change, so the
/// page keeps it in local storage like the records. A file that is not a profile is set aside
/// as services.json.bad with one warning, and a fresh profile starts.

#include <nlohmann/json.hpp>
#include <string>

#include "engine/services_backend.h"
#include "engine/storage.h"
#include "engine/text_out.h"

namespace engine::web {

class WebProfile : public ServicesBackend {
 public:
  /// A board keeps at most this many scores: its best and its latest are never dropped.
  static constexpr std::size_t scoresKept = 200;
  static constexpr const char* fileName = "services.json";
  /// Damaged files kept: services.json.bad, services.json.bad.1, and so on.
  static constexpr int badCopiesKept = 5;

  /// Reads the profile from store's folder, for the player named playerName.
  WebProfile(JsonStore& store, std::string playerName, TextOut warnings);

  bool available() const override { return true; }
  std::string playerName() const override { return player_; }
  bool addScore(const std::string& board, long long value, double timeMs) override;
  /// The score, under its round's id (a round ended again replaces its score), and its record
  /// when it beats the board's best round kept.
  bool addRecordedScore(const std::string& board, long long value, double timeMs, const std::string& record,
                        const std::string& round) override;
  std::string bestRecord(const std::string& board) const override;
  bool unlock(const std::string& id, double timeMs) override;
  std::vector<ScoreEntry> best(const std::string& board, int n) const override;
  std::map<std::string, double> unlocked() const override;

 private:
  struct Score {
    std::string board;
    long long value = 0;
    double timeMs = 0;
    long long seq = 0;  // submission order
    std::string round;  // the id of the round that made it; empty for none
  };
  bool save();

  JsonStore& store_;
  std::string player_;
  TextOut warnings_;
  std::vector<Score> scores_;
  std::map<std::string, double> unlocked_;
  struct BestRound {
    long long value = 0;
    std::string record;
  };
  std::map<std::string, BestRound> bestRounds_;  // by board
  long long nextSeq_ = 0;
};

}  // namespace engine::web
