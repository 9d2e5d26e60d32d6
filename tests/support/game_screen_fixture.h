#pragma once
/// A moves-mode game screen on display and ready, and a player's finger on it.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/board_fixture.h"

namespace testing_support {

/// A board whose red triple in the top-left corner clears with one tap on (0,0); everything
/// else stands in small runs of other colours.
inline const std::vector<std::string> tripleBoard = {
    "RRRGBY", "GBYOPG", "BYOPGB", "YOPGBY", "OPGBYO", "PGBYOP", "GBYOPG",
};

class GameScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { startGame(); }

  void startGame(HarnessOptions options = {}) {
    options.withoutScenes = withoutScenes;
    game = std::make_unique<GameHarness>(options);
    game->start();
    game->wait(600);  // popped in, HUD in place
  }

  /// Starts the game on another mode's screen.
  void startMode(const std::string& scene) {
    HarnessOptions o;
    o.firstScene = scene;
    startGame(o);
  }

  dolve::GameScreen& screen() { return *static_cast<dolve::GameScreen*>(game->engine->scenes().current()); }
  dolve::Board& board() { return screen().board(); }
  dolve::Round& round() { return screen().round(); }
  dolve::PowerUpBar& bar() { return screen().bar(); }
  const dolve::GameLayout& layout() { return screen().layout(); }
  dolve::Globals& g() { return game->globals; }
  engine::Engine& eng() { return *game->engine; }
  Point cell(int col, int row) { return cellPoint(screen(), g(), col, row); }

  // Where the controls stand on screen while the round is in play.
  Point pauseButton() { return layout().pauseButton(); }
  Point extendButton() { return layout().extendButton(); }
  Point paintButton() { return layout().paintButton(); }
  /// RESUME, RESTART, QUIT from 0, once the pause menu has slid in.
  Point pauseMenuButton(int i) { return layout().pauseMenu(i); }
  /// Palette colour i from the left, once the palette has slid in.
  Point swatch(int i) { return layout().swatch(i); }
  /// A tap on a control.
  void press(Point p) { game->tap(p.x, p.y); }

  void tapCell(int col, int row) {
    Point p = cell(col, row);
    game->tap(p.x, p.y);
  }
  /// Presses on a cell, moves by (dx, dy) over `frames` frames, releases there.
  void dragCell(int col, int row, float dx, float dy, int frames = 18) {
    Point p = cell(col, row);
    game->slide(p.x, p.y, dx, dy, frames);
  }
  /// Lets the move resolve: the refill popped in and the collapse settled.
  void settle() { game->wait(700); }

  /// The events of a type since the start.
  std::vector<nlohmann::json> events(const std::string& type) { return eng().events().ofType(type); }
  /// The sounds played since the start, by file.
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (auto& e : events("sound")) out.push_back(e["file"]);
    return out;
  }
  std::vector<std::string> analytics() {
    std::vector<std::string> out;
    for (auto& e : events("analytics")) out.push_back(e["name"]);
    return out;
  }
  /// Scenes asked for since the start.
  std::vector<std::string> scenesOpened() {
    std::vector<std::string> out;
    for (auto& e : events("scene")) out.push_back(e["name"]);
    return out;
  }

  std::unique_ptr<GameHarness> game;
  /// The game screen stays on display after its round, for a look at the board then: the
  /// end of the round is not followed into "endgame". Empty it to play on to the results.
  std::vector<std::string> withoutScenes = {"endgame"};
};

}  // namespace testing_support
