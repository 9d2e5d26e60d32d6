#pragma once
// Game services that only record what the game asks of them, signed in while signedIn: a test
// puts one in globals.services to see the scores, unlocks and views a screen asks for.

#include <optional>
#include <string>
#include <vector>

#include "app/game_services.h"

namespace testing_support {

struct FakeServices : dolve::Services {
  bool isGameNetwork() const override { return signedIn; }
  bool gameNetworkInitSync() const override { return false; }
  void submitHighscore(const std::string& board, int score, const std::string& record,
                       const std::string& /*round*/) override {
    scores.push_back(board + " " + std::to_string(score) + (record.empty() ? "" : " " + record));
  }
  std::optional<engine::Ticket> takeTicket() override {
    if (tickets.empty()) return std::nullopt;
    engine::Ticket t = tickets.front();
    tickets.erase(tickets.begin());
    return t;
  }
  void submitAchievement(const std::string& id) override { unlocks.push_back(id); }
  void showLeaderboards(std::optional<std::string> board) override {
    views.push_back("leaderboards:" + board.value_or("none"));
  }
  void showAchievements() override { views.push_back("achievements"); }
  void gameNetworkLoginCallback(const dolve::SignInResult&) override {}
  void signOut() override { signedIn = false; }

  bool signedIn = false;
  std::vector<std::string> scores;  ///< "board score", then " record" when it has one
  std::vector<std::string> unlocks;
  std::vector<engine::Ticket> tickets;  ///< handed to rounds as they start, first first
  std::vector<std::string> views;  ///< "leaderboards:<board or none>" or "achievements", in order
};

}  // namespace testing_support
