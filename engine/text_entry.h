#pragma once
/// A text field on a panel of its own, typed on keys drawn on the screen (a phone has no
/// keyboard for the game to read) or on the desktop's keyboard, which types what the system
/// composes: capitals and small letters, accented letters, punctuation. The screen's keys come
/// in pages (letters, accented letters, digits and punctuation), with SHIFT for capitals. OK
/// hands the text to done; CANCEL or Escape hands nothing. The length is counted in characters.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/types.h"

namespace engine {

class Engine;

/// One page of the screen's keys.
struct KeyPage {
  std::string label;    ///< the key that shows this page ("abc", "123")
  std::string keys;     ///< its characters, UTF-8
  std::string shifted;  ///< the same keys with SHIFT, character for character; empty: no SHIFT
};

struct TextEntryDef {
  std::string title;           ///< "YOUR NAME"
  std::string text;            ///< what the field holds at first
  std::size_t maxLength = 20;  ///< in characters
  /// The screen's keys; the first page shows first.
  std::vector<KeyPage> pages{{"ABC", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", ""}};
  bool space = true;  ///< a SPACE key too
  /// What the desktop's keyboard may type beyond the screen's keys: every character but those
  /// in refused (and control characters) when true; only the screen's keys when false.
  bool anyText = false;
  std::string refused;
  /// The desktop's small letters type capitals (for codes written in capitals).
  bool capitals = false;
  std::string titleFont, bodyFont;
  Color background{0.13f, 0.13f, 0.13f, 1};
  Color key{0.2f, 0.2f, 0.2f, 1};
  Color ink{1, 1, 1, 1};  ///< texts and key labels
  Color dimText{0.6f, 0.6f, 0.6f, 1};
  /// The text on OK, nothing on CANCEL; called once, only while owner lives.
  std::function<void(std::optional<std::string>)> done;
};

/// The pages for a name as people write it: small letters with SHIFT for capitals, accented
/// letters, digits and punctuation (none of refused).
std::vector<KeyPage> nameKeyPages(const std::string& refused);

/// Opens the field over the scene; it closes itself on OK or CANCEL, or when owner is gone.
void openTextEntry(Engine& engine, Tie owner, TextEntryDef def);

}  // namespace engine
