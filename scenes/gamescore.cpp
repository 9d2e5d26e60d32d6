#include "scenes/gamescore.h"

#include <algorithm>

#include "app/day_board.h"
#include "engine/engine.h"

namespace dolve {

namespace {

constexpr int ratingGames = 8;  // finished games before the rating prompt is offered

// How far the result block sits above the centre of the screen.
float resultRaise(engine::Platform p) {
  switch (p) {
    case engine::Platform::Android:
      return 90;
    case engine::Platform::iOS:
      return 40;
    case engine::Platform::Other:
      return 50;
  }
  return 50;
}

}  // namespace

ResultsScreen::ResultsScreen(engine::Engine& engine, Globals& g, const ModeRules& rules)
    : StandardScene(engine, g, rules.menu.label), rules_(rules) {}

void ResultsScreen::build() {
  // The queue of the round's achievements has been played: a share achievement screen opened
  // from here comes straight back.
  g_.achievementQueue.clear();

  const bool android = engine().platform() == engine::Platform::Android;
  addMenuButton();
  addButton("LEADERBOARD", "button_normal.png", "button_over.png", -100,
            // A round of the day's board shows every board, today's first.
            [this] { g_.services->showLeaderboards(g_.dayRound ? g_.dayRound->board : rules_.leaderboard.id); });
  addButton("PLAY AGAIN", "button_hot_normal.png", "button_hot_over.png", android ? -300 : -200,
            [this] { playAgain(); });

  // The best as this run shows it is raised here, so a second showing for the same round shows
  // the round's result as the best, and the share text names the new best at once.
  int before = g_.shownBests.raise(rules_.mode, g_.totalScore);
  bool newBest = g_.totalScore > before && g_.totalScore > rules_.results.startResult;
  int best = g_.shownBests.of(rules_.mode);
  buildResult(best, newBest);

  std::string shareText = rules_.results.shareBefore + std::to_string(best) + rules_.results.shareAfter;
  // The first round of the day's board shares that round: its date, score and place.
  if (g_.dayRound && !g_.dayRound->played)
    shareText = dayShareText(*g_.dayRound, engine().services().dayBoard(), g_.totalScore);
  if (android) shareButton_ = &addShareButton("button_normal.png", "button_over.png", -200, shareText);
  if (g_.dayRound) buildDayLines();
  // Below the day's board's lines when there are any.
  if (engine().platform() == engine::Platform::iOS) addShareIcons(g_.dayRound ? 270 : 240, shareText);

  // The result block, placed by its own height (its origin, the score's centre, half its
  // height above the middle of the screen), then raised. Centring its box instead would put
  // the iOS icons on PLAY AGAIN.
  engine::Group& center = screen().centerGroup();
  center.y = g_.h / 2 - center.box().height() / 2 - resultRaise(engine().platform());
}

void ResultsScreen::buildResult(int best, bool newBest) {
  engine::Group& center = screen().centerGroup();
  engine::Text& score = center.addText(std::to_string(g_.totalScore), {g_.theme.endScoreFont, 140});
  score.setPosition(g_.w / 2, 0);
  engine::TextStyle lineStyle{g_.theme.copyFontFace, 32};
  engine::Text& line =
      newBest ? center.addText(rules_.results.newBestLine, lineStyle, g_.theme.newHighFontColor)
              : center.addText(rules_.results.bestLine + std::to_string(best), lineStyle, g_.theme.copyFontColor);
  line.setPosition(g_.w / 2, 130);
}

void ResultsScreen::buildDayLines() {
  engine::Group& center = screen().centerGroup();
  // Smaller than the best line, and close under it: the 3:4 screens have little room above
  // the buttons.
  engine::TextStyle style{g_.theme.copyFontFace, 24};
  for (int i = 0; i < 2; ++i) {
    engine::Text& line = center.addText("", style, g_.theme.copyFontColor);
    line.setPosition(g_.w / 2, 172 + 32 * static_cast<float>(i));
    dayLines_.push_back(&line);
  }
  showDayLines();
  engine().services().onChange(tie(), [this] { showDayLines(); });
}

void ResultsScreen::showDayLines() {
  const engine::DayBoard* now = engine().services().dayBoard();
  std::vector<std::string> lines = dayResultLines(*g_.dayRound, now);
  for (std::size_t i = 0; i < dayLines_.size(); ++i) {
    dayLines_[i]->setText(i < lines.size() ? lines[i] : std::string());
    dayLines_[i]->visible = i < lines.size();
  }
  if (shareButton_ && !g_.dayRound->played)
    shareButton_->setData(std::make_unique<ShareText>(dayShareText(*g_.dayRound, now, g_.totalScore)));
}

void ResultsScreen::playAgain() {
  // The one rating prompt of an installation, at the first PLAY AGAIN from the eighth finished
  // game on; the player stays and plays with the next press.
  if (g_.gamesPlayed >= ratingGames && g_.records.ratingEnabled) {
    g_.sharing->ratingPopup();
    g_.records.ratingEnabled = false;
    g_.saveRecords();
    return;
  }
  leaveTo(rules_.scene);
}

}  // namespace dolve
