#pragma once
/// "endgame": shows nothing of its own. When it is created it evaluates the round that has just
/// finished, once; when it has appeared it hands over to the queue of achievement screens the
/// round earned, or to the results screen of the mode. A round that is quit or restarted never
/// comes here.

#include "app/globals.h"
#include "app/modes.h"
#include "app/round_end.h"
#include "engine/scene.h"

namespace dolve {

class EndGame : public engine::Scene {
 public:
  EndGame(engine::Engine& engine, Globals& g) : Scene(engine), g_(g) {}
  void create() override;
  void didShow() override;

 private:
  Globals& g_;
  const ModeRules* rules_ = nullptr;  // the mode of the round, when there was one
};

}  // namespace dolve
