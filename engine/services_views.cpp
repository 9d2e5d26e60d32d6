// The game services' two views, drawn over the scene as modal panels: the leaderboards (one
// panel per board, its ten best scores) and the achievements (every one, unlocked or locked).
// The content scrolls with the finger between a fixed title bar and a fixed CLOSE control.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "engine/services.h"

namespace engine {

namespace {

constexpr float barHeight = 110, footHeight = 120, margin = 36;

// The calendar day (UTC) of a time in ms since 1970-01-01.
std::string dateOf(double ms) {
  using namespace std::chrono;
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

std::string shortName(const std::string& name) { return name.size() > 14 ? name.substr(0, 13) + "." : name; }

}  // namespace

void GameServices::showLeaderboards(const std::optional<std::string>& board) {
  record("showLeaderboards", {{"board", board ? nlohmann::json(*board) : nlohmann::json(nullptr)}});
  std::vector<const LeaderboardInfo*> shown;
  for (const LeaderboardInfo& b : catalogue_.leaderboards)
    if (!board || b.id == *board) shown.push_back(&b);
  // A board the catalogue does not know: show them all rather than nothing.
  if (shown.empty())
    for (const LeaderboardInfo& b : catalogue_.leaderboards) shown.push_back(&b);
  openView(shown.size() == 1 ? "LEADERBOARD" : "LEADERBOARDS",
           [this, shown](Group& content, float width) { return fillLeaderboards(content, width, shown); });
}

void GameServices::showAchievements() {
  record("showAchievements");
  openView("ACHIEVEMENTS", [this](Group& content, float width) { return fillAchievements(content, width); });
}

bool GameServices::viewOpen() const { return static_cast<bool>(view_); }

bool GameServices::closeView() {
  if (!view_) return false;
  engine_.popups().closePanel(view_.get());
  view_.reset();
  record("viewClosed");
  return true;
}

void GameServices::openView(const std::string& title, const std::function<float(Group&, float)>& fill) {
  if (view_) closeView();
  const ServicesCatalogue& c = catalogue_;
  float w = engine_.w(), h = engine_.h();
  Group& panel = engine_.popups().panel(life_.tie());
  view_ = Ref<Group>(panel);

  Rect& back = panel.addRect(w, h, c.background);
  back.setPosition(w / 2, h / 2);
  Group& content = panel.addGroup();
  float top = barHeight + 24;
  float height = fill(content, w);
  content.y = top;
  float lowest = std::min(top, h - footHeight - 16 - height);

  // The bars are drawn over the content, so whatever scrolls past them is hidden.
  Rect& bar = panel.addRect(w, barHeight, c.bar);
  bar.setPosition(w / 2, barHeight / 2);
  panel.addText(title, {c.titleFont, 40, 0, TextStyle::Align::Center}, c.text).setPosition(w / 2, barHeight / 2);
  Rect& foot = panel.addRect(w, footHeight, c.background);
  foot.setPosition(w / 2, h - footHeight / 2);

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
  back.onTouch = [state, contentRef, faceRef, normal, top, lowest](const TouchEvent& e) {
    Group* content = contentRef.get();
    if (!content) return;
    if (e.phase == TouchEvent::Phase::Began) {
      state->scrollStart = content->y;
    } else if (e.phase == TouchEvent::Phase::Moved) {
      content->y = std::clamp(state->scrollStart + (e.y - e.yStart), lowest, top);
    } else {
      // The finger left CLOSE before it was lifted: no press.
      state->armed = false;
      if (faceRef) faceRef->fill = normal;
    }
  };
}

float GameServices::fillLeaderboards(Group& content, float w, const std::vector<const LeaderboardInfo*>& boards) {
  const ServicesCatalogue& c = catalogue_;
  TextStyle head{c.titleFont, 30}, unit{c.bodyFont, 20}, body{c.bodyFont, 24}, number{c.numberFont, 30},
      small{c.bodyFont, 20};
  float left = margin, right = w - margin, y = 0;
  const float headH = 56, rowH = 46;
  for (const LeaderboardInfo* board : boards) {
    Rect& header = content.addRect(right - left, headH, c.bar);
    header.setPosition(w / 2, y + headH / 2);
    leftText(content, board->title, head, c.text, left + 16, y + headH / 2);
    rightText(content, board->unit, unit, c.dimText, right - 16, y + headH / 2);
    y += headH + 6;
    std::vector<ScoreEntry> best = backend_ ? backend_->best(board->id, 10) : std::vector<ScoreEntry>{};
    if (best.empty()) {
      content.addText("NO SCORES YET", {c.bodyFont, 24, 0, TextStyle::Align::Center}, c.dimText)
          .setPosition(w / 2, y + rowH / 2);
      y += rowH;
    }
    for (std::size_t i = 0; i < best.size(); ++i) {
      const ScoreEntry& e = best[i];
      float cy = y + rowH / 2;
      Color ink = e.latest ? c.mark : c.text;
      if (e.latest) {
        // The latest submission: a tinted band and a marker at its left edge.
        Color band = c.mark;
        band.a = 0.14f;
        content.addRect(right - left, rowH - 4, band).setPosition(w / 2, cy);
        content.addRect(6, rowH - 4, c.mark).setPosition(left + 3, cy);
      }
      rightText(content, std::to_string(i + 1), number, ink, left + 58, cy);
      leftText(content, shortName(e.player), body, ink, left + 80, cy);
      rightText(content, std::to_string(e.value), number, ink, right - 150, cy);
      rightText(content, dateOf(e.timeMs), small, e.latest ? c.mark : c.dimText, right - 10, cy);
      y += rowH;
    }
    y += 30;
  }
  return y;
}

float GameServices::fillAchievements(Group& content, float w) {
  const ServicesCatalogue& c = catalogue_;
  std::map<std::string, double> unlocked = backend_ ? backend_->unlocked() : std::map<std::string, double>{};
  int count = 0;
  for (const AchievementInfo& a : c.achievements) count += unlocked.count(a.id) ? 1 : 0;
  float y = 0;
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
