// The game services' two views, drawn over the scene as modal panels: the leaderboards (one
// panel per board, its ten best scores) and the achievements (every one, unlocked or locked).
// The content scrolls with the finger between a fixed title bar and a fixed CLOSE control.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "engine/services.h"

namespace engine {

namespace {

constexpr float barHeight = 110, footHeight = 120, margin = 36;

// The calendar day (UTC) of a time in ms since 1970-01-01; empty for a time outside the years
// 1970 to 9999, which no submission has.
std::string dateOf(double ms) {
  using namespace std::chrono;
  // Compared as a double first: converting one beyond long long is undefined.
  if (!(ms >= 0 && ms <= 253402300799999.0)) return {};
  auto day = floor<days>(sys_time<milliseconds>(milliseconds(static_cast<long long>(ms))));
  year_month_day ymd{day};
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

// Texts placed by one edge and their vertical centre.
Text& leftText(Group& g, const std::string& s, TextStyle style, Color c, float left, float cy) {
  style.align = TextStyle::Align::Left;
  Text& t = g.addText(s, style, c);
  t.setPosition(left + t.size().width / 2, cy);
  return t;
}
Text& rightText(Group& g, const std::string& s, TextStyle style, Color c, float right, float cy) {
  style.align = TextStyle::Align::Right;
  Text& t = g.addText(s, style, c);
  t.setPosition(right - t.size().width / 2, cy);
  return t;
}

// A player's name from left, in the room up to the value's text, cut at a character to fit;
// a name that others have too is followed by the player's tag, which is never cut.
void nameText(Group& g, const std::string& name, const std::string& tag, const TextStyle& style, Color c, Color dim,
              float left, float cy, const Text& value) {
  const float gap = 14;
  float room = value.x - value.size().width / 2 - gap - left;
  Text* mark = nullptr;
  if (!tag.empty()) {
    TextStyle small = style;
    small.size = style.size * 0.75f;
    mark = &leftText(g, "#" + tag, small, dim, left, cy);
    room -= mark->size().width + 8;
  }
  Text& t = leftText(g, name, style, c, left, cy);
  fitText(t, name, room);
  t.setPosition(left + t.size().width / 2, cy);
  if (mark) mark->setPosition(left + t.size().width + 8 + mark->size().width / 2, cy);
}

}  // namespace

void GameServices::showLeaderboards(const std::optional<std::string>& board) {
  record("showLeaderboards", {{"board", board ? nlohmann::json(*board) : nlohmann::json(nullptr)}});
  std::vector<const LeaderboardInfo*> shown;
  for (const LeaderboardInfo& b : catalogue_.leaderboards)
    if (!board || b.id == *board) shown.push_back(&b);
  // A board the catalogue does not know: show them all rather than nothing.
  if (shown.empty())
    for (const LeaderboardInfo& b : catalogue_.leaderboards) shown.push_back(&b);
  std::string title = shown.size() == 1 ? "LEADERBOARD" : "LEADERBOARDS";
  if (shared()) {
    for (const LeaderboardInfo* b : shown) backend_->refresh(b->id, scope_);
    if (const DayBoard* day = dayBoard(); day && shown.size() > 1) backend_->refresh(day->board, BoardScope::Today);
    wake();
  }
  openView(title, [this, shown](Group& content, float width) { return fillLeaderboards(content, width, shown); });
  reopen_ = [this, shown, title] {
    openView(title, [this, shown](Group& content, float width) { return fillLeaderboards(content, width, shown); });
  };
}

void GameServices::setScope(BoardScope scope) {
  scope_ = scope;
  record("scope", {{"scope", scope == BoardScope::AllTime ? "all" : "week"}});
}

void GameServices::showAchievements() {
  record("showAchievements");
  if (shared()) {
    backend_->refreshUnlocks();
    wake();
  }
  openView("ACHIEVEMENTS", [this](Group& content, float width) { return fillAchievements(content, width); });
  reopen_ = [this] {
    openView("ACHIEVEMENTS", [this](Group& content, float width) { return fillAchievements(content, width); });
  };
}

bool GameServices::viewOpen() const { return static_cast<bool>(view_); }

bool GameServices::closeView() {
  if (!view_) return false;
  engine_.popups().closePanel(view_.get());
  view_.reset();
  reopen_ = nullptr;
  record("viewClosed");
  return true;
}

void GameServices::redraw() {
  if (!view_ || !reopen_) return;
  // A copy: building the view replaces the panel, not the way to build it.
  std::function<void()> build = reopen_;
  // The rebuilt list stays where the player scrolled it.
  if (Group* content = viewContent_.get()) keptScroll_ = content->y;
  engine_.popups().closePanel(view_.get());
  view_.reset();
  build();
}

void GameServices::openView(const std::string& title, const std::function<float(Group&, float)>& fill) {
  if (view_) closeView();
  const ServicesCatalogue& c = catalogue_;
  float w = engine_.w(), h = engine_.h();
  Group& panel = engine_.popups().panel(life_.tie());
  view_ = Ref<Group>(panel);
  // The view is made for the screen's size: a new one is made again, scrolled as it was.
  engine_.onResize(panel.tie(), [this](Size) { redraw(); });

  Rect& back = panel.addRect(w, h, c.background);
  back.setPosition(w / 2, h / 2);
  Group& content = panel.addGroup();
  float top = barHeight + 24;
  float height = fill(content, w);
  float lowest = std::min(top, h - footHeight - 16 - height);
  content.y = keptScroll_ ? std::clamp(*keptScroll_, lowest, top) : top;
  keptScroll_.reset();
  viewContent_ = Ref<Group>(content);

  // The bars are drawn over the content, so whatever scrolls past them is hidden. Each reaches
  // a little past its edge of the view: a screen whose size is not a whole number of pixels
  // rounds the drawn area up by a row, and no line of the list may show there.
  const float beyond = 8;
  Rect& bar = panel.addRect(w, barHeight + beyond, c.bar);
  bar.setPosition(w / 2, (barHeight - beyond) / 2);
  panel.addText(title, {c.titleFont, 40, 0, TextStyle::Align::Center}, c.text).setPosition(w / 2, barHeight / 2);
  Rect& foot = panel.addRect(w, footHeight + beyond, c.background);
  foot.setPosition(w / 2, h - (footHeight - beyond) / 2);

  Group& close = panel.addGroup();
  close.setPosition(w / 2, h - footHeight / 2);
  Rect& face = close.addRect(std::min(370.0f, w - 2 * margin), 74, c.bar);
  close.addText("CLOSE", {c.titleFont, 28, 0, TextStyle::Align::Center}, c.text);
  struct State {
    bool armed = false;
    float scrollStart = 0;
  };
  auto state = std::make_shared<State>();
  Ref<Rect> faceRef(face);
  Color normal = c.bar, pressed{std::min(1.0f, c.bar.r + 0.15f), std::min(1.0f, c.bar.g + 0.15f),
                                std::min(1.0f, c.bar.b + 0.15f), c.bar.a};
  close.focusable = true;
  close.onTouch = [this, state, faceRef, pressed](const TouchEvent& e) {
    if (e.phase == TouchEvent::Phase::Began) {
      state->armed = true;
      if (faceRef) faceRef->fill = pressed;
    } else if (e.phase == TouchEvent::Phase::Ended && state->armed) {
      closeView();
    }
  };
  // Escape is CLOSE; the handler goes with the view.
  engine_.keys().add(panel, [this](const KeyEvent& e) {
    if (!isBack(e)) return false;
    closeView();
    return true;
  });
  Ref<Group> contentRef(content);
  // The mouse wheel scrolls the list as a drag does, within the same bounds.
  engine_.onWheel(panel, [contentRef, top, lowest](float dy) {
    if (Group* scrolled = contentRef.get()) scrolled->y = std::clamp(scrolled->y + dy, lowest, top);
  });
  back.onTouch = [state, contentRef, faceRef, normal, top, lowest](const TouchEvent& e) {
    Group* scrolled = contentRef.get();
    if (!scrolled) return;
    if (e.phase == TouchEvent::Phase::Began) {
      state->scrollStart = scrolled->y;
    } else if (e.phase == TouchEvent::Phase::Moved) {
      scrolled->y = std::clamp(state->scrollStart + (e.y - e.yStart), lowest, top);
    } else {
      // The finger left CLOSE before it was lifted: no press.
      state->armed = false;
      if (faceRef) faceRef->fill = normal;
    }
  };
}

float GameServices::fillLeaderboards(Group& content, float w, const std::vector<const LeaderboardInfo*>& boards) {
  if (shared()) return fillSharedBoards(content, w, boards);
  float y = 0;
  for (const LeaderboardInfo* board : boards) y = fillLocalBoard(content, w, *board, y);
  return y;
}

namespace {

// A board's header: its title and the unit of its values.
float boardHeader(Group& content, const ServicesCatalogue& c, float w, const LeaderboardInfo& board, float y) {
  const float headH = 56, left = margin, right = w - margin;
  Rect& header = content.addRect(right - left, headH, c.bar);
  header.setPosition(w / 2, y + headH / 2);
  leftText(content, board.title, {c.titleFont, 30}, c.text, left + 16, y + headH / 2);
  rightText(content, board.unit, {c.bodyFont, 20}, c.dimText, right - 16, y + headH / 2);
  return y + headH + 6;
}

// A marked row: a tinted band and a marker at its left edge.
void markRow(Group& content, const ServicesCatalogue& c, float w, float cy, float rowH) {
  Color band = c.mark;
  band.a = 0.14f;
  content.addRect(w - 2 * margin, rowH - 4, band).setPosition(w / 2, cy);
  content.addRect(6, rowH - 4, c.mark).setPosition(margin + 3, cy);
}

}  // namespace

float GameServices::fillLocalBoard(Group& content, float w, const LeaderboardInfo& board, float y) {
  const ServicesCatalogue& c = catalogue_;
  TextStyle body{c.bodyFont, 24}, number{c.numberFont, 30}, small{c.bodyFont, 20};
  float left = margin, right = w - margin;
  const float rowH = 46;
  y = boardHeader(content, c, w, board, y);
  std::vector<ScoreEntry> best = backend_ ? backend_->best(board.id, 10) : std::vector<ScoreEntry>{};
  if (best.empty()) {
    content.addText("NO SCORES YET", {c.bodyFont, 24, 0, TextStyle::Align::Center}, c.dimText)
        .setPosition(w / 2, y + rowH / 2);
    y += rowH;
  }
  for (std::size_t i = 0; i < best.size(); ++i) {
    const ScoreEntry& e = best[i];
    float cy = y + rowH / 2;
    Color ink = e.latest ? c.mark : c.text;
    if (e.latest) markRow(content, c, w, cy, rowH);  // the latest submission
    rightText(content, std::to_string(i + 1), number, ink, left + 58, cy);
    Text& value = rightText(content, std::to_string(e.value), number, ink, right - 150, cy);
    nameText(content, e.player, "", body, ink, c.dimText, left + 80, cy, value);
    rightText(content, dateOf(e.timeMs), small, e.latest ? c.mark : c.dimText, right - 10, cy);
    y += rowH;
  }
  // The best round, kept with its record, can be watched offline.
  std::string record = watchRound_ && backend_ && !best.empty() ? backend_->bestRecord(board.id) : std::string();
  if (!record.empty()) {
    Group& watch = content.addGroup();
    watch.setPosition(w / 2, y + 10 + 37);
    watch.addRect(std::min(370.0f, w - 2 * margin), 64, c.bar);
    watch.addText("WATCH THE BEST ROUND", {c.titleFont, 24, 0, TextStyle::Align::Center}, c.text);
    watch.focusable = true;
    watch.onTouch = [this, record](const TouchEvent& e) {
      // A tap, not a scroll of the list.
      if (e.phase == TouchEvent::Phase::Ended && std::abs(e.y - e.yStart) <= 20) this->watch(record);
    };
    y += 10 + 74;
  }
  return y + 30;
}

float GameServices::fillSharedBoards(Group& content, float w, const std::vector<const LeaderboardInfo*>& boards) {
  const ServicesCatalogue& c = catalogue_;
  float left = margin, right = w - margin, y = 0;
  const float tabH = 60, rowH = 46;

  // ALL TIME and THIS WEEK: a tap (not a scroll) on the other one switches.
  const std::pair<BoardScope, const char*> tabs[] = {{BoardScope::AllTime, "ALL TIME"},
                                                     {BoardScope::ThisWeek, "THIS WEEK"}};
  float tabW = (right - left - 12) / 2;
  for (int i = 0; i < 2; ++i) {
    // Plain variables: the web build's clang cannot capture a structured binding.
    BoardScope scope = tabs[i].first;
    const char* label = tabs[i].second;
    bool on = scope == scope_;
    Group& tab = content.addGroup();
    tab.setPosition(left + tabW / 2 + static_cast<float>(i) * (tabW + 12), y + tabH / 2);
    Color fill = on ? c.bar : c.background;
    tab.addRect(tabW, tabH, fill);
    if (!on) tab.addRect(tabW, 3, c.bar).setPosition(0, tabH / 2 - 1.5f);
    tab.addText(label, {c.titleFont, 26, 0, TextStyle::Align::Center}, on ? c.text : c.dimText);
    tab.onTouch = [this, scope, boards](const TouchEvent& e) {
      if (e.phase != TouchEvent::Phase::Ended || std::abs(e.y - e.yStart) > 20 || scope == scope_) return;
      setScope(scope);
      for (const LeaderboardInfo* b : boards) backend_->refresh(b->id, scope_);
      wake();
      if (reopen_) {
        // Rebuilt after this touch has been delivered: the tab belongs to the old content.
        engine_.clock().after(0, life_.tie(), [this] { redraw(); });
      }
    };
  }
  y += tabH + 18;

  if (backend_->offline()) {
    // What this device knows, until the server answers again.
    content.addText("OFFLINE", {c.titleFont, 30, 0, TextStyle::Align::Center}, c.mark).setPosition(w / 2, y + 20);
    y += 56;
    for (const LeaderboardInfo* board : boards) y = fillLocalBoard(content, w, *board, y);
    return y;
  }

  TextStyle body{c.bodyFont, 24}, number{c.numberFont, 30};
  // Narrow, so that a name of ten letters still fits beside it on the narrowest phone.
  const float watchW = 80;
  auto row = [&](const RankedEntry& e) {
    float cy = y + rowH / 2;
    Color ink = e.me ? c.mark : c.text;
    if (e.me) markRow(content, c, w, cy, rowH);
    rightText(content, std::to_string(e.rank), number, ink, left + 74, cy);
    float valueRight = right - 16;
    if (watchRound_ && !e.round.empty()) {
      // Its round, kept by the server, can be watched.
      Group& watch = content.addGroup();
      watch.setPosition(right - watchW / 2 - 4, cy);
      watch.addRect(watchW, rowH - 10, c.bar);
      watch.addText("WATCH", {c.titleFont, 18, 0, TextStyle::Align::Center}, c.text);
      watch.focusable = true;
      std::string id = e.round;
      watch.onTouch = [this, id](const TouchEvent& t) {
        if (t.phase == TouchEvent::Phase::Ended && std::abs(t.y - t.yStart) <= 20) watchSharedRound(id);
      };
      valueRight = right - watchW - 12;
    }
    Text& value = rightText(content, std::to_string(e.value), number, ink, valueRight, cy);
    nameText(content, e.player, e.tag, body, ink, c.dimText, left + 96, cy, value);
    y += rowH;
  };
  auto note = [&](const std::string& text) {
    content.addText(text, {c.bodyFont, 24, 0, TextStyle::Align::Center}, c.dimText).setPosition(w / 2, y + rowH / 2);
    y += rowH;
  };
  auto standingRows = [&](const Standing* s) {
    if (!s) {
      note("LOADING");
    } else if (!s->note.empty()) {
      note(s->note);
    } else if (s->top.empty()) {
      note("NO SCORES YET");
    } else {
      bool meInTop = false;
      for (const RankedEntry& e : s->top) {
        row(e);
        meInTop = meInTop || e.me;
      }
      if (!meInTop && !s->around.empty()) {
        // The player's own place, with the two above and the two below.
        auto listed = [&](const RankedEntry& e) {
          return std::any_of(s->top.begin(), s->top.end(), [&](const RankedEntry& t) {
            return t.player == e.player && t.value == e.value && t.timeMs == e.timeMs;
          });
        };
        bool gap = true;
        for (const RankedEntry& e : s->around) {
          if (listed(e)) {
            gap = false;
            continue;
          }
          if (gap) note("...");
          gap = false;
          row(e);
        }
      }
    }
  };
  // Every board's view shows the day's board first, with the player's streak.
  const DayBoard* day = boards.size() > 1 ? dayBoard() : nullptr;
  if (day) {
    y = boardHeader(content, c, w, LeaderboardInfo{day->board, "TODAY", boards.front()->unit}, y);
    const Standing* s = backend_->standing(day->board, BoardScope::Today);
    standingRows(s);
    if (s && s->note.empty())
      note("STREAK: " + std::to_string(s->streak) + (s->streak == 1 ? " DAY" : " DAYS") + " IN A ROW");
    y += 30;
  }
  for (const LeaderboardInfo* board : boards) {
    y = boardHeader(content, c, w, *board, y);
    standingRows(backend_->standing(board->id, scope_));
    y += 30;
  }
  return y;
}

void GameServices::watch(const std::string& record) {
  std::string why = watchRound_ ? watchRound_(record) : std::string("THIS GAME CANNOT SHOW ROUNDS");
  if (!why.empty()) cannotWatch(why);
}

void GameServices::cannotWatch(const std::string& why) {
  std::string message = why == "OFFLINE" ? std::string("The game's server cannot be reached. Try again when online.") : why;
  // The reasons are the replay's and the server's own lower-case sentences.
  if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] = static_cast<char>(message[0] - 'a' + 'A');
  engine_.popups().alert(life_.tie(), "Round Unavailable", message, {"OK"});
}

void GameServices::watchSharedRound(const std::string& id) {
  record("watchRound", {{"round", id}});
  if (!backend_ || !online_) return cannotWatch("OFFLINE");
  Tie client = life_.tie();
  backend_->fetchRound(id, [this, client](bool ok, const std::string& text) {
    // Never inside the call that asked; the record itself is not logged (it may be long).
    engine_.clock().after(answerDelayMs, client, [this, ok, text] {
      record("watchRoundResult", {{"ok", ok}, {"text", ok ? std::string() : text}});
      // A player who has left the board meanwhile is not shown the round.
      if (!view_) return;
      if (ok)
        watch(text);
      else
        cannotWatch(text);
    });
  });
  wake();
}

float GameServices::fillAchievements(Group& content, float w) {
  const ServicesCatalogue& c = catalogue_;
  std::map<std::string, double> unlocked = backend_ ? backend_->unlocked() : std::map<std::string, double>{};
  int count = 0;
  for (const AchievementInfo& a : c.achievements) count += unlocked.count(a.id) ? 1 : 0;
  float y = 0;
  if (shared() && backend_->offline()) {
    content.addText("OFFLINE", {c.titleFont, 30, 0, TextStyle::Align::Center}, c.mark).setPosition(w / 2, y + 20);
    y += 56;
  }
  content
      .addText(std::to_string(count) + " OF " + std::to_string(c.achievements.size()) + " UNLOCKED",
               {c.bodyFont, 24, 0, TextStyle::Align::Center}, c.dimText)
      .setPosition(w / 2, y + 18);
  y += 56;
  const float picture = 96, gap = 22;
  float textLeft = margin + picture + gap, textW = w - margin - textLeft;
  for (const AchievementInfo& a : c.achievements) {
    auto when = unlocked.find(a.id);
    bool isUnlocked = when != unlocked.end();
    Text& name = leftText(content, a.name, {c.titleFont, 30}, isUnlocked ? c.text : c.dimText, textLeft, 0);
    Text& description = content.addText(a.description, {c.bodyFont, 20, textW, TextStyle::Align::Left},
                                        isUnlocked ? c.text : c.dimText);
    Text& status = leftText(content, isUnlocked ? "UNLOCKED " + dateOf(when->second) : "LOCKED", {c.bodyFont, 18},
                            isUnlocked ? c.mark : c.dimText, textLeft, 0);
    float textH = name.size().height + 4 + description.size().height + 6 + status.size().height;
    float rowH = std::max(picture, textH);
    float ty = y + (rowH - textH) / 2;
    name.y = ty + name.size().height / 2;
    ty += name.size().height + 4;
    description.setPosition(textLeft + description.size().width / 2, ty + description.size().height / 2);
    ty += description.size().height + 6;
    status.y = ty + status.size().height / 2;
    Image& image = content.addImage(a.picture, picture, picture);
    image.setPosition(margin + picture / 2, y + rowH / 2);
    if (!isUnlocked) {
      image.setTint(0.3f, 0.3f, 0.3f);
      image.alpha = 0.7f;
    }
    y += rowH + 26;
  }
  return y;
}

}  // namespace engine
