/*
 * Builds modal popups on the stage's overlay layer and keeps them in a stack whose top entry is
 * the modal root for touches. Alerts, shares and panels each push an entry; a touched button, the
 * back key, pressAlert() and endShare() all end in close(), which takes the entry out first and
 * calls its handler last. Buttons remember their popup's address and look up its slot at the
 * moment of the press, because slots shift when a popup beneath is removed. Popups whose owner has
 * gone leave through dropOrphans(), with no handler called.
 */
#include "engine/popups.h"

#include <algorithm>
#include <memory>

#include "engine/engine.h"
#include "engine/share_links.h"

namespace engine {

namespace {

// Remembers which button of a popup the finger went down on, so that a press needs the
// touch to begin and end on the same button.
struct Armed {
  // 0 while no button holds the touch, since buttons count from 1.
  int button = 0;
};

}  // namespace

// Measures the texts before sizing the panel, whose height depends on how they wrap. The group
// returned is not on the stack yet: the caller must push it, or slotOf() will not find it and its
// buttons will close nothing.
Group& Popups::build(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {
  float w = engine_.w(), h = engine_.h();
  Group& g = engine_.stage().overlayLayer().addGroup();
  Rect& dim = g.addRect(w, h, style_.dim);
  dim.setPosition(w / 2, h / 2);
  dim.onTouch = [](const TouchEvent&) {};  // swallows touches beside the panel

  // A screen 480 wide gives a panel of 420 and text of 360; from 560 up they stay at 500 and 440.
  float panelW = std::min(w - 60, 500.0f);
  float textW = panelW - 60;
  Text& titleText = g.addText(title, {style_.font, 34, textW, TextStyle::Align::Center}, style_.title);
  Text& messageText = g.addText(message, {style_.font, 26, textW, TextStyle::Align::Center}, style_.message);

  // One or two buttons share a row and more are stacked. With text 440 wide, two buttons get (440
  // - 16) / 2 = 212 each; three stacked ones need 3 * 64 + 2 * 16 = 224 of height.
  bool sideBySide = buttons.size() <= 2;
  float buttonH = 64, gap = 16;
  float buttonW = sideBySide && buttons.size() == 2 ? (textW - gap) / 2 : textW;
  auto count = static_cast<float>(buttons.size());
  float buttonsH = sideBySide ? buttonH : count * buttonH + (count - 1) * gap;
  // The gaps of 40, 20 and 36 are repeated where the texts and buttons are placed below, so a
  // change here must be made there too.
  float panelH = 40 + titleText.size().height + 20 + messageText.size().height + 36 + buttonsH + 30;

  Rect& panel = g.addRect(panelW, panelH, style_.panel);
  panel.setPosition(w / 2, h / 2);
  // The dim goes back last so that it ends up beneath the panel; the other order would darken the
  // panel as well.
  g.toBack(panel);
  g.toBack(dim);
  // A resize keeps the popup in the middle of the screen, dimming all of it.
  engine_.onResize(g.tie(), [this, popup = Ref<Group>(g), dimmed = Ref<Rect>(dim)](Size before) {
    Group* p = popup.get();
    Rect* d = dimmed.get();
    if (!p || !d) return;
    // Half the change in size is how far the centre moved: from 400 to 600 wide, each child shifts
    // by 100. The panel keeps the width it was built with, and only the dim is stretched.
    float dx = (engine_.w() - before.width) / 2, dy = (engine_.h() - before.height) / 2;
    for (auto& child : p->children()) child->setPosition(child->x + dx, child->y + dy);
    d->width = engine_.w(), d->height = engine_.h();
  });

  float top = h / 2 - panelH / 2;
  titleText.setPosition(w / 2, top + 40 + titleText.size().height / 2);
  float messageTop = top + 40 + titleText.size().height + 20;
  messageText.setPosition(w / 2, messageTop + messageText.size().height / 2);
  float buttonsTop = messageTop + messageText.size().height + 36;

  // Escape backs out as the phone's back gesture would: Cancel where there is one, else the
  // first button ("OK"). The handler goes with the popup.
  auto cancel = std::find(buttons.begin(), buttons.end(), "Cancel");
  // Turns an index into a button number: "Cancel" second in the list has index 1 and number 2.
  int backButton = cancel == buttons.end() ? 1 : static_cast<int>(cancel - buttons.begin()) + 1;
  engine_.keys().add(g, [this, popup = &g, backButton](const KeyEvent& e) {
    if (!isBack(e)) return false;
    close(slotOf(popup), backButton);
    return true;
  });

  // One record is shared by all the buttons of this popup, so a touch that began on button 1 and
  // ends on button 2 presses neither.
  auto armed = std::make_shared<Armed>();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Group& b = g.addGroup();
    Rect& face = b.addRect(buttonW, buttonH, style_.button);
    b.addText(buttons[i], {style_.font, 28, 0, TextStyle::Align::Center}, style_.buttonText);
    if (sideBySide) {
      float left = w / 2 - textW / 2;
      // Positions are centres: on a screen 560 wide the row starts at 60, and two buttons of 212
      // sit at 166 and 394.
      b.setPosition(left + buttonW / 2 + static_cast<float>(i) * (buttonW + gap), buttonsTop + buttonH / 2);
    } else {
      b.setPosition(w / 2, buttonsTop + buttonH / 2 + static_cast<float>(i) * (buttonH + gap));
    }
    int number = static_cast<int>(i) + 1;
    Ref<Rect> faceRef(face);
    const Group* popup = &g;  // compared by address only: the popups below may come and go
    b.focusable = true;
    b.onTouch = [this, armed, number, faceRef, popup](const TouchEvent& e) {
      if (e.phase == TouchEvent::Phase::Began) {
        armed->button = number;
        if (faceRef) faceRef->fill = style_.buttonPressed;
      } else if (e.phase == TouchEvent::Phase::Ended || e.phase == TouchEvent::Phase::Cancelled) {
        if (faceRef) faceRef->fill = style_.button;
        if (e.phase == TouchEvent::Phase::Ended && armed->button == number) close(slotOf(popup), number);
        armed->button = 0;
      }
    };
    // A touch that began here and ends anywhere else ends the pressed look too.
    engine_.touches().addScreenHandler(b, [this, armed, faceRef](const TouchEvent& e) {
      if (e.phase != TouchEvent::Phase::Ended && e.phase != TouchEvent::Phase::Cancelled) return;
      if (faceRef) faceRef->fill = style_.button;
      armed->button = 0;
    });
  }
  return g;
}

// The event keeps the list as it was passed, empty or not, while the entry counts the labels
// shown, so the default "OK" can be pressed as button 1.
void Popups::alert(Tie owner, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, std::function<void(int)> onButton) {
  if (!owner.alive()) return;
  engine_.events().record("alert", {{"title", title}, {"message", message}, {"buttons", buttons}});
  std::vector<std::string> labels = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
  Group& g = build(title, message, labels);
  stack_.push_back({Ref<Group>(g), std::move(owner), false, static_cast<int>(labels.size()), std::move(onButton), {}});
  updateModal();
}

// The order of the labels matters: close() and the handler below take button 2 as sent, and the
// back key finds "Cancel" as button 1.
void Popups::share(Tie owner, const ShareRequest& request, std::function<void(bool sent)> onDone) {
  if (!owner.alive()) return;
  engine_.events().record("share", {{"message", request.message}, {"service", request.service}, {"url", request.url}});
  std::string title = request.service == "twitter" ? "Twitter" : request.service == "facebook" ? "Facebook" : "Share";
  std::string body = request.message;
  if (!request.url.empty()) body += "\n" + request.url;
  Group& g = build(title, body, {"Cancel", "Post"});
  auto handler = [onDone = std::move(onDone)](int button) {
    if (onDone) onDone(button == 2);
  };
  stack_.push_back({Ref<Group>(g), std::move(owner), true, 2, std::move(handler), request});
  updateModal();
}

// A count of 0 buttons is what marks a panel, as an alert has at least one and a share has two;
// closePanel() relies on it to refuse the others.
Group& Popups::panel(Tie owner) {
  Group& g = engine_.stage().overlayLayer().addGroup();
  stack_.push_back({Ref<Group>(g), std::move(owner), false, 0, {}, {}});
  updateModal();
  return g;
}

bool Popups::closePanel(const Group* panel) {
  std::size_t slot = slotOf(panel);
  if (slot >= stack_.size() || stack_[slot].buttons != 0) return false;
  remove(slot);
  return true;
}

// Gives stack_.size() when the popup is not on the stack, which callers must check before using
// the slot.
std::size_t Popups::slotOf(const Group* popup) const {
  for (std::size_t slot = 0; slot < stack_.size(); ++slot)
    if (stack_[slot].group.get() == popup) return slot;
  return stack_.size();
}

// The slot must be a valid one. The group may already be gone from the stage, but its entry is
// erased all the same and the popup below becomes modal again.
void Popups::remove(std::size_t slot) {
  if (auto* g = stack_[slot].group.get()) g->removeSelf();
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(slot));
  updateModal();
}

// Everything needed is taken out of the entry before remove() erases it. The handler runs last,
// when the stack is already up to date, so it may open another popup, which then stays on top.
void Popups::close(std::size_t slot, int button) {
  if (slot >= stack_.size()) return;
  Tie owner = stack_[slot].owner;
  bool isShare = stack_[slot].isShare;
  auto handler = std::move(stack_[slot].onButton);
  ShareRequest request = std::move(stack_[slot].request);
  remove(slot);
  if (isShare && button == 2) post(request);  // the player pressed Post, whoever asked
  if (!owner.alive()) return;                 // its handler would reach into what is gone
  if (isShare) {
    engine_.events().record("share-ended", {{"sent", button == 2}});
  } else {
    engine_.events().record("alert-button", {{"button", button}});
  }
  if (handler) handler(button);
}

void Popups::dropOrphans() {
  // Goes from the top down because remove() shifts the later slots: taking out slot 1 of 3 leaves
  // slot 0, still to be visited, where it was.
  for (std::size_t slot = stack_.size(); slot-- > 0;) {
    if (stack_[slot].owner.alive()) continue;
    engine_.events().record("popup-dropped", {{"share", stack_[slot].isShare}});
    remove(slot);
  }
}

// Orphans go first, so the press cannot reach a popup whose owner is gone and the alert beneath
// one can be on top.
bool Popups::pressAlert(int n) {
  dropOrphans();
  if (stack_.empty() || stack_.back().isShare || n < 1 || n > stack_.back().buttons) return false;
  close(stack_.size() - 1, n);
  return true;
}

bool Popups::endShare(bool sent) {
  dropOrphans();
  if (stack_.empty() || !stack_.back().isShare) return false;
  close(stack_.size() - 1, sent ? 2 : 1);
  return true;
}

// Tries the share sheet, then the compose page, and falls back to the clipboard when
// composeAddress() gives an empty address.
void Popups::post(const ShareRequest& request) {
  // Where the system has a share sheet (a phone's browser), the player picks the app there.
  if (engine_.backend().shareSheet(request.message, request.url)) {
    engine_.events().record("share-sheet", {{"message", request.message}, {"url", request.url}});
    return;
  }
  std::string address = composeAddress(request);
  if (!address.empty()) {
    engine_.openUrl(address);
    return;
  }
  engine_.copyToClipboard(request.url.empty() ? request.message : request.message + " " + request.url);
  notice("Copied");
}

// Stays off the stack, so it is neither modal nor owned; the tween removes it after 1200 + 400 =
// 1600 ms.
void Popups::notice(const std::string& text) {
  Group& g = engine_.stage().overlayLayer().addGroup();
  g.setPosition(engine_.w() / 2, 170);  // under a title bar, clear of the buttons at the bottom
  engine_.anchor(g, [this] { return std::pair{engine_.w() / 2, 0.0f}; });
  Text& label = g.addText(text, {style_.font, 26, 0, TextStyle::Align::Center}, style_.title);
  Rect& back = g.addRect(label.size().width + 60, label.size().height + 28, style_.panel);
  g.toBack(back);
  Ref<Group> self(g);
  engine_.tweens().to(g, TweenDef().toAlpha(0).after(1200).over(400).then([self] {
    if (Group* n = self.get()) n->removeSelf();
  }));
}

// Must follow each change of stack_; an empty stack clears the modal root.
void Popups::updateModal() { engine_.touches().setModalRoot(stack_.empty() ? nullptr : stack_.back().group.get()); }

}  // namespace engine
