#pragma once
/// globals: the one object every screen shares. It holds the player records, the results of
/// the game just played, the power-up stock, the board geometry, and the parts each with an
/// interface of its own: the game services and sharing (which a test may replace), the
/// achievement queue and the theme; then the event sounds and a few shared functions, each
/// under the game's own name. main builds it once; start-up fills it; every scene is handed it.
///
/// Index: results and stock, records, board geometry, game services and sharing, achievement
/// queue, theme, event sounds, function slots.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/achievement_queue.h"
#include "app/game_services.h"
#include "app/game_sharing.h"
#include "app/modes.h"
#include "app/point.h"
#include "app/records.h"
#include "app/records_store.h"
#include "app/shown_bests.h"
#include "app/slot.h"
#include "app/theme.h"
#include "engine/display.h"
#include "engine/engine.h"

namespace dolve {

struct Globals {
  // Results of the game being played or last played, and the power-up stock.
  std::vector<ModeRules> modes = allModes();  ///< the modes played, in menu order; fixed once the scenes are made
  std::optional<std::string> gameMode;        ///< "moves", "timed" or "speed"; unset before the first game
  int totalScore = 0;                         ///< points; in speed mode the level reached
  int bestCombo = 0;                          ///< the largest group of the game
  ShownBests shownBests;  ///< each mode's best as its results screen shows it, raised by that screen alone
  int totalPaint = 0, totalExtend = 0;  ///< stock; a round's changes reach the records with the round kept
  int gamesPlayed = 0;
  std::string roundId;  ///< the id of the round in play or last ended (newRoundId): its one score
  std::string roundRecord;  ///< the record of the round last ended (round_record.h); empty while one is played
  /// The ticket the next round starts from instead of one of the services: a replay's.
  std::optional<engine::Ticket> replayTicket;
  /// The day's board the next round is played on (the menu's daily button), as it was then.
  std::optional<engine::DayBoard> nextDayRound;
  /// The day's board the round played (or last ended) is of, as it was when the round began;
  /// unset for every other round.
  std::optional<engine::DayBoard> dayRound;
  bool soundEnabled = true;    ///< sounds play only while true
  bool vibrateEnabled = true;  ///< the device vibrates only while true
  /// The round last ended has been counted (its results evaluated); false while one is played.
  bool roundEvaluated = false;

  // Persistent records, the round in progress among them (records.round).
  Records records;
  std::unique_ptr<RecordsStore> store;  ///< where they are kept; made at start-up, a test may put its own
  /// Writes records to records.json, at once; one that fails is tried again until it works.
  void saveRecords() { store->save(records); }
  /// A kept round that cannot be resumed is put aside, saying why, and the records saved.
  void setAsideRound(const std::string& why) { store->setAsideRound(records, why); }
  std::optional<nlohmann::json> resumeRound;  ///< the kept round the next game screen opens with (CONTINUE)

  // Board geometry.
  int cols = 6, rows = 7;
  float spacing = 96;          ///< distance between neighbouring block centres: w * 0.9 / cols
  float blockGroupStartX = 0;  ///< resting x of the board layer, set by the game screen

  // Game services and sharing, each made at start-up; a test may put its own.
  std::unique_ptr<Services> services;
  std::unique_ptr<Sharing> sharing;  ///< the share controls and the rating prompt

  AchievementQueue achievementQueue;  ///< the achievement screens still to show after a round

  // Visible content size, content units.
  float w = 640, h = 960;

  Theme theme;  ///< built once at start-up (makeTheme), read by every screen

  // Event sounds, loaded once at start-up.
  engine::Sound clickSound, blockSound, bonusSound, bloopSound, extendSound, levelSound;

  // Function slots, installed at start-up unless noted.
  std::function<float()> blockSize;
  std::function<void()> nextAchievement;
  std::function<void(const std::string&)> analyticsEvent;
  std::function<void(const std::string&, const std::string&)> analyticsScore;
  Slot closeScene;       ///< the slide-out of the results or achievement screen built last
  Slot googleGamesIcon;  ///< the menu's switch to its signed-in picture, while a menu exists

  // The writers of the fields the records keep a copy of: the field first, then its record, as
  // every change does; saving is the caller's (the evaluation at a round's end).
  void setTotalPaint(int value) { totalPaint = value, records.paintItems = totalPaint; }
  void setTotalExtend(int value) { totalExtend = value, records.extendItems = totalExtend; }
  /// A round's own stock changes: only the field, until keepRound writes them with the board
  /// that earned or spent them.
  void changeStock(int paint, int extend) { totalPaint = paint, totalExtend = extend; }
  /// The round in progress as it stands (none: no round is kept any more) and the stock it
  /// changed, into the records and saved in one write, so that the two always agree.
  void keepRound(std::optional<nlohmann::json> round) {
    records.round = std::move(round);
    records.paintItems = totalPaint, records.extendItems = totalExtend;
    saveRecords();
  }
  void setGamesPlayed(int value) { gamesPlayed = value, records.gamesPlayed = gamesPlayed; }
  void setSoundEnabled(bool on) { soundEnabled = on, records.soundEnabled = soundEnabled; }
  void setVibrateEnabled(bool on) { vibrateEnabled = on, records.vibrateEnabled = vibrateEnabled; }

  /// Plays a sound if sound is on.
  void play(engine::Engine& engine, const engine::Sound& sound) const {
    if (soundEnabled) engine.play(sound);
  }
};

}  // namespace dolve
