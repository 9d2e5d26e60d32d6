#pragma once
/// The standard screen of the results, achievement and settings screens: a title bar that
/// slides down, a content layer that slides in from the right and leaves to the left, and a
/// button layer that rises from below (buttons at 0, -100, -200 ... from its origin).

#include <string>

#include "app/globals.h"
#include "engine/scene.h"

namespace dolve {

class StandardScreen {
 public:
  /// Builds the three layers out of view inside the scene, the title bar with its title on top.
  StandardScreen(engine::Scene& scene, Globals& g, const std::string& title);

  engine::Group& titleGroup() const { return *titleGroup_; }
  engine::Group& centerGroup() const { return *centerGroup_; }
  engine::Group& bottomGroup() const { return *bottomGroup_; }

  /// Call when the scene has appeared: 1 ms later the layers slide to their places (500 ms).
  void slideIn();
  /// Slides the layers out of view (500 ms); opens nothing.
  void slideOut();
  /// Slides out and opens a scene 510 ms later, once the slide has finished.
  void leaveTo(const std::string& scene);
  /// Puts this screen's slide-out in globals' closeScene slot; it empties itself when the
  /// screen goes.
  void installCloseScene();

 private:
  engine::Scene& scene_;
  Globals& g_;
  engine::Group* titleGroup_;
  engine::Group* centerGroup_;
  engine::Group* bottomGroup_;
};

}  // namespace dolve
