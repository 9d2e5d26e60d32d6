#pragma once
/// Native alerts and the social-share popup. Phones draw these themselves; here each is a modal
/// overlay above the scene with its own buttons. The clock keeps running underneath.
///
/// Every popup has an owner, like a timer: a scene's tie() for a scene's popup, the engine's
/// tie() for one that must outlive any scene (the shared functions of the game's globals). A
/// popup whose owner is gone closes at the engine's next safe point without calling its
/// handler, so a handler may capture its owner freely.

#include <functional>
#include <string>
#include <vector>

#include "engine/display.h"

namespace engine {

class Engine;

/// How the overlays look; the game supplies its font.
struct PopupStyle {
  std::string font;
  Color dim{0, 0, 0, 0.6f};
  Color panel{0.2f, 0.2f, 0.2f, 1};
  Color title{1, 1, 1, 1};
  Color message{0.8f, 0.8f, 0.8f, 1};
  Color button{0.32f, 0.32f, 0.32f, 1};
  Color buttonPressed{0.45f, 0.45f, 0.45f, 1};
  Color buttonText{1, 1, 1, 1};
};

/// A post for the share popup.
struct ShareRequest {
  std::string message;
  std::string service;  ///< "twitter", "facebook", or empty for the generic popup
  std::string url;      ///< a web address attached to the post; may be empty
};

class Popups {
 public:
  explicit Popups(Engine& engine) : engine_(engine) {}
  void setStyle(PopupStyle style) { style_ = std::move(style); }

  /// Shows an alert owned by owner; onButton hears the pressed button's number, counted from 1,
  /// unless owner is gone by then. Without buttons it has one, "OK". Nothing is shown for an
  /// owner that is already gone.
  void alert(Tie owner, const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             std::function<void(int)> onButton = {});
  /// Shows the share popup with "Post" and "Cancel", owned by owner; onDone hears whether the
  /// post was sent, unless owner is gone by then.
  void share(Tie owner, const ShareRequest& request, std::function<void(bool sent)> onDone = {});

  /// Opens an empty full-screen overlay, modal like an alert, for the caller to fill (the
  /// game services' views); it stays until closePanel() or until owner is gone.
  Group& panel(Tie owner);
  /// Closes a panel made by panel(); false when it is not open.
  bool closePanel(const Group* panel);

  /// True while any popup is on screen.
  bool open() const { return !stack_.empty(); }
  /// A popup on display: the share popup or an alert, and how many buttons it has (a panel
  /// has none).
  struct Shown {
    bool isShare = false;
    int buttons = 0;
  };
  /// The popups on display, bottom to top.
  std::vector<Shown> shown() const {
    std::vector<Shown> out;
    for (const Open& o : stack_) out.push_back({o.isShare, o.buttons});
    return out;
  }
  /// Presses button n of the alert on top; false when there is none or no such button. Like a
  /// touch, it leaves a requested scene change for the engine's next safe point (settle).
  bool pressAlert(int n);
  /// Ends the share popup on top; false when the top popup is not a share popup.
  bool endShare(bool sent);
  /// Closes, without their handlers, the popups whose owner is gone; the engine calls it after
  /// every event.
  void dropOrphans();

 private:
  struct Open {
    Ref<Group> group;
    Tie owner;
    bool isShare = false;
    int buttons = 0;                    // a panel has none: pressAlert never reaches it
    std::function<void(int)> onButton;  // share: 1 = Cancel, 2 = Post
    ShareRequest request;               // share: what "Post" sends
  };
  Group& build(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);
  std::size_t slotOf(const Group* popup) const;
  void close(std::size_t slot, int button);
  void remove(std::size_t slot);
  void updateModal();
  // What "Post" does here: the service's compose page, or the message on the clipboard.
  void post(const ShareRequest& request);
  // A short line near the bottom that fades by itself and takes no touches.
  void notice(const std::string& text);

  Engine& engine_;
  PopupStyle style_;
  std::vector<Open> stack_;
};

}  // namespace engine
