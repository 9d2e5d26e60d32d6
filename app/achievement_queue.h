#pragma once
/// The achievement screens a round earned, shown one after another before its results screen.
/// The evaluation adds to it, the end of the round starts it, each screen's CLOSE moves it on
/// (nextAchievement), the results and settings screens clear it: its only writers.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dolve {

class AchievementQueue {
 public:
  AchievementQueue() = default;
  /// A queue holding these scenes, not yet started.
  explicit AchievementQueue(std::vector<std::string> scenes) : achievementsList_(std::move(scenes)) {}

  /// Queues an achievement screen.
  void add(std::string scene) { achievementsList_.push_back(std::move(scene)); }
  /// Starts playing what is queued; false when nothing is.
  bool start() {
    if (achievementsList_.empty()) return false;
    achievementsListLength_ = static_cast<int>(achievementsList_.size());
    return true;
  }
  /// The next screen to show; none once every one has been shown.
  std::optional<std::string> next() {
    currentAchievement_ += 1;
    if (currentAchievement_ >= 1 && currentAchievement_ <= achievementsListLength_ &&
        currentAchievement_ <= static_cast<int>(achievementsList_.size()))
      return achievementsList_[static_cast<std::size_t>(currentAchievement_ - 1)];
    return std::nullopt;
  }
  /// Empties the queue: what comes back to a screen after this shows that screen again.
  void clear() { *this = {}; }

  /// Scene names still to show, in order.
  const std::vector<std::string>& achievementsList() const { return achievementsList_; }
  /// Position of the screen on display; 0 before the first.
  int currentAchievement() const { return currentAchievement_; }
  /// The list's length when the queue started.
  int achievementsListLength() const { return achievementsListLength_; }

 private:
  std::vector<std::string> achievementsList_;
  int currentAchievement_ = 0;
  int achievementsListLength_ = 0;
};

}  // namespace dolve
