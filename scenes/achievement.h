#pragma once
/// The achievement screens, one per row of the table of achievements ("achievement-combo5" and
/// the rest): "NEW ACHIEVEMENT", the picture, name, description and bonus line, the share
/// controls of the platform, and CLOSE, which moves on through nextAchievement.

#include "app/achievements.h"
#include "app/globals.h"
#include "app/standard_screen.h"

namespace dolve {

class AchievementScreen : public StandardScene {
 public:
  AchievementScreen(engine::Engine& engine, Globals& g, const Achievement& achievement);

 private:
  void build() override;

  const Achievement& achievement_;
};

}  // namespace dolve
