#pragma once
/// A text field on a panel of its own, typed on keys drawn on the screen (a phone has no
/// keyboard for the game to read) or on the desktop's keyboard: capital letters, digits and,
/// where asked for, a space. OK hands the text to done; CANCEL or Escape hands nothing.

#include <functional>
#include <optional>
#include <string>

#include "engine/display.h"
#include "engine/types.h"

namespace engine {

class Engine;

struct TextEntryDef {
  std::string title;  ///< "YOUR NAME"
  std::string text;   ///< what the field holds at first
  std::size_t maxLength = 20;
  std::string keys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  ///< the characters offered
  bool space = true;                                          ///< a SPACE key too
  std::string titleFont, bodyFont;
  Color background{0.13f, 0.13f, 0.13f, 1};
  Color key{0.2f, 0.2f, 0.2f, 1};
  Color ink{1, 1, 1, 1};  ///< texts and key labels
  Color dimText{0.6f, 0.6f, 0.6f, 1};
  /// The text on OK, nothing on CANCEL; called once, only while owner lives.
  std::function<void(std::optional<std::string>)> done;
};

/// Opens the field over the scene; it closes itself on OK or CANCEL, or when owner is gone.
void openTextEntry(Engine& engine, Tie owner, TextEntryDef def);

}  // namespace engine
