// The headless script runner, the state dump and the event record.

#include "engine/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dump.h"
#include "tests/engine/engine_fixture.h"

namespace engine_tests {
namespace {

using engine::TouchEvent;

// Time of the k-th frame in milliseconds on a 60 Hz grid counted from clock zero: frame(1) is
// about 16.67, frame(3) is 50, frame(6) is 100. Touch times are compared with it exactly, so the
// order of multiplying and dividing matters to the last bit.
double frame(int k) { return k * 1000.0 / 60.0; }

// One logged touch. The phase is the letter the Harness handler picks: b began, m moved, e ended,
// c for any other phase.
struct Touch {
  char phase;
  float x, y;
  double t;
  // Compares the time with plain double equality, with no tolerance, so an expected t must be
  // computed just as the clock computes it.
  bool operator==(const Touch&) const = default;
};

// GoogleTest finds this by argument lookup and prints a mismatch as b(10,20)@0 instead of raw
// bytes, so it has to stay in the namespace of Touch.
void PrintTo(const Touch& t, std::ostream* os) { *os << t.phase << "(" << t.x << "," << t.y << ")@" << t.t; }

/// A fresh engine with a script runner and a log of every touch phase.
struct Harness {
  // Members are built in the order declared and destroyed in reverse: the engine needs the folder
  // and the backend, and the runner needs the engine and out. Moving one of them above what it
  // uses would hand over an unbuilt object.
  TempDir dir;
  testing_support::FakeBackend backend;
  engine::Engine engine{testConfig(dir), backend};
  std::ostringstream out, err;
  std::vector<std::string> shots;
  // What the shot callback answers. As long as it is empty a shot succeeds; any text makes the
  // command fail with that text in the message.
  std::string shotError;
  engine::ScriptRunner runner{engine,
                              [this](const std::string& path) {
                                shots.push_back(path);
                                return shotError;
                              },
                              out};
  std::vector<Touch> touches;
  std::vector<int> alertButtons;

  Harness() {
    // Listens on the whole screen through the scene layer, so touches are logged without any
    // object under them. The handler holds this, so a Harness must stay where it was built.
    engine.touches().addScreenHandler(engine.stage().sceneLayer(), [this](const TouchEvent& e) {
      using Phase = TouchEvent::Phase;
      char p = e.phase == Phase::Began ? 'b' : e.phase == Phase::Moved ? 'm' : e.phase == Phase::Ended ? 'e' : 'c';
      touches.push_back({p, e.x, e.y, e.time});
    });
  }
  // Plays a whole script and returns its exit code, 0 or 2. The name passed here is the one error
  // messages start with. A test may call it repeatedly: the clock, out and err carry over from one
  // call to the next.
  int run(const std::string& script) {
    std::istringstream in(script);
    return runner.runAll(in, "test.script", err);
  }
  // Two buttons, so 1 and 2 are the numbers a script can press; the number pressed lands in
  // alertButtons.
  void openAlert() {
    engine.popups().alert(engine.tie(), "T", "M", {"One", "Two"}, [this](int n) { alertButtons.push_back(n); });
  }
};

// Each case gives the clock, the frame count and the exact touches after its script. A touch is
// stamped with the time before its command's frame passes, so down, move, up are at 0, frame(1)
// and frame(2), and the clock ends at frame(3).
TEST(Script, EachCommandMovesTheClockAndTouchesAsDocumented) {
  struct Case {
    const char* script;
    double now;
    long frames;
    std::vector<Touch> touches;
  };
  // Frames stay on their grid whatever the waits: "wait 2.5" passes none, and after "wait 5" a tap
  // begins at 5 but ends at frame(1), not at 5 plus a frame. A drag of 100 ms covers 6 frames,
  // hence 6 moves of (10, -5) and then the end at frame(7); with 0 ms there are no moves at all.
  const std::vector<Case> cases = {
      {"wait 100", 100, 6, {}},
      {"wait 0", 0, 0, {}},
      {"wait 2.5", 2.5, 0, {}},
      {"down 10 20", frame(1), 1, {{'b', 10, 20, 0}}},
      {"move 5 5", frame(1), 1, {}},  // nothing is down
      {"down 1 2\nmove 3 4\nup 5 6", frame(3), 3, {{'b', 1, 2, 0}, {'m', 3, 4, frame(1)}, {'e', 5, 6, frame(2)}}},
      {"tap 7 8", frame(2), 2, {{'b', 7, 8, 0}, {'e', 7, 8, frame(1)}}},
      {"down 1 2\nmove 3 4\ncancel\nup 5 6",
       frame(4),
       4,
       {{'b', 1, 2, 0}, {'m', 3, 4, frame(1)}, {'c', 3, 4, frame(2)}}},
      {"cancel", frame(1), 1, {}},  // nothing is down
      {"wait 5\ntap 7 8", frame(2), 2, {{'b', 7, 8, 5}, {'e', 7, 8, frame(1)}}},
      {"drag 0 30 60 0 100",
       frame(8),
       8,
       {{'b', 0, 30, 0},
        {'m', 10, 25, frame(1)},
        {'m', 20, 20, frame(2)},
        {'m', 30, 15, frame(3)},
        {'m', 40, 10, frame(4)},
        {'m', 50, 5, frame(5)},
        {'m', 60, 0, frame(6)},
        {'e', 60, 0, frame(7)}}},
      {"drag 0 0 10 10 0", frame(2), 2, {{'b', 0, 0, 0}, {'e', 10, 10, frame(1)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // A new engine for each case, since the expected times count from zero.
    Harness h;
    EXPECT_EQ(h.run(c.script), 0) << h.err.str();
    EXPECT_DOUBLE_EQ(h.engine.now(), c.now);
    EXPECT_EQ(h.engine.clock().frames(), c.frames);
    EXPECT_EQ(h.touches, c.touches);
  }
}

TEST(Script, DragTakesThreeHundredMillisecondsUnlessTold) {
  Harness h;
  ASSERT_EQ(h.run("drag 100 100 400 700"), 0) << h.err.str();
  // One began, a move for each of the 18 frames in 300 ms, and one ended.
  ASSERT_EQ(h.touches.size(), 1u + 18u + 1u);
  // The ninth of 18 moves is halfway: x = 100 + 300 / 2 = 250 and y = 100 + 600 / 2 = 400.
  EXPECT_EQ(h.touches[9], (Touch{'m', 250, 400, frame(9)}));
  EXPECT_EQ(h.touches.back(), (Touch{'e', 400, 700, frame(19)}));
  EXPECT_EQ(h.engine.clock().frames(), 20);
}

TEST(Script, NumbersAreReadInPlainDecimalNotationOnly) {
  struct Case {
    const char* text;
    double ms;  // the clock after "wait <text>"; negative: the line is refused
  };
  // A point needs a digit on at least one side and an exponent needs digits on both. Minus zero
  // passes the check against negative waits, while 1e999 is refused because it overflows a double.
  // Signs with plus, hexadecimal, units and decimal commas are refused too.
  const std::vector<Case> cases = {
      {"250", 250},   {"2.", 2},  {".5", 0.5},   {"0.125", 0.125}, {"1e2", 100}, {"1E+2", 100},
      {"25e-1", 2.5}, {"-0", 0},  {"+5", -1},    {"5.5.5", -1},    {".", -1},    {"-", -1},
      {"1e", -1},     {"e3", -1}, {"1e999", -1}, {"5ms", -1},      {"1,5", -1},  {"0x1p3", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Harness h;
    int code = h.run(std::string("wait ") + c.text);
    // A refused number must leave the clock untouched, not wait for the part that could be read.
    if (c.ms < 0) {
      EXPECT_EQ(code, 2);
      EXPECT_EQ(h.engine.now(), 0);
    } else {
      EXPECT_EQ(code, 0) << h.err.str();
      EXPECT_DOUBLE_EQ(h.engine.now(), c.ms);
    }
  }
}

TEST(Script, ABadLineStopsTheRunWithCodeTwoNamingItsLine) {
  struct Case {
    const char* line;
    // Whether an alert is up when the line runs. It tells a refusal for want of an alert, as with
    // "alert 1" and none open, from one for a bad argument.
    bool alertOpen;
  };
  // With the two-button alert open, 0, 3 and -1 are out of range. 4294967297 is 2^32 + 1, which
  // would press button 1 if it were cut to 32 bits. "share sent" is tried with an alert up as
  // well, because an alert is no share sheet.
  const std::vector<Case> cases = {
      {"bogus 1", false},         {"wait", false},
      {"wait ten", false},        {"wait -5", false},
      {"wait 5 6", false},        {"wait inf", false},
      {"wait nan", false},        {"wait 0x10", false},
      {"tap 1", false},           {"tap 1 2 3", false},
      {"down x 2", false},        {"move", false},
      {"up 1 2e", false},         {"drag 1 2 3", false},
      {"drag 1 2 3 4 -1", false}, {"drag 1 2 3 4 5 6", false},
      {"alert 1", false},         {"alert", true},
      {"alert 1.5", true},        {"alert 0", true},
      {"alert 3", true},          {"alert 4294967297", true},
      {"alert 1e300", true},      {"alert -1", true},
      {"share sent", false},      {"share sent", true},
      {"share maybe", false},     {"services", false},
      {"services maybe", false},  {"services online now", false},
      {"quit now", false},        {"dump", false},
      {"dump a b", false},        {"shot", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Harness h;
    if (c.alertOpen) h.openAlert();
    // The line under test is the fourth: the comment and the blank line before it have to be
    // counted for the reported number to be 4. The long wait after it would show on the clock if
    // the run went on.
    std::string script = "wait 10\n# a comment\n\n" + std::string(c.line) + "\nwait 1000\n";
    EXPECT_EQ(h.run(script), 2);
    std::string err = h.err.str();
    EXPECT_NE(err.find("test.script:4:"), std::string::npos) << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    EXPECT_EQ(h.engine.now(), 10);  // nothing after the bad line ran
    // The refused press reaches no handler, and the alert stays as it was.
    EXPECT_TRUE(h.alertButtons.empty());
    EXPECT_EQ(h.engine.popups().open(), c.alertOpen);
  }
}

TEST(Script, NumbersBeyondWhatARunCanUseAreRefused) {
  // A day of clock time is the longest wait; a coordinate is at most a thousand million units.
  const char* lines[] = {"wait 86400001", "wait 1e12",        "down 1e10 0",      "tap 5 -2e9",
                         "move 0 1e30",   "drag 0 0 1e300 0", "drag 0 0 5 5 1e12"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    Harness h;
    EXPECT_EQ(h.run(std::string("wait 10\n") + line + "\nwait 1000\n"), 2);
    EXPECT_NE(h.err.str().find("test.script:2:"), std::string::npos) << h.err.str();
    EXPECT_EQ(h.engine.now(), 10);
    // The line is refused before any touch is sent, so a bad drag does not leave a finger down.
    EXPECT_TRUE(h.touches.empty());
  }
  Harness h;
  // A coordinate exactly at the limit is accepted, on either side of zero. The tap takes two
  // frames and the hour is added from there.
  EXPECT_EQ(h.run("tap 1e9 -1e9\nwait 3600000\n"), 0) << h.err.str();
  EXPECT_DOUBLE_EQ(h.engine.now(), frame(2) + 3600000);
}

TEST(Script, ALongOrBinaryLineIsReportedCutToAReadableLength) {
  struct Case {
    const char* what;
    std::string line;
  };
  // Each input strains another part of the report: 50 MiB of digits its length, zero bytes and
  // escapes its printing. The byte 0x90 only continues a UTF-8 character, so a cut that searches
  // for the start of one finds none in the last input.
  const Case cases[] = {
      {"a line far too long", "wait " + std::string(50 << 20, '1')},
      {"an endless line of zero bytes", std::string(1 << 20, '\0')},
      {"a command with control bytes", std::string("bo\x01gus\x1b[2J ") + std::string(300, 'x')},
      {"bytes that never end a character", std::string(300, '\x90')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    EXPECT_EQ(h.run("wait 10\n" + c.line + "\nwait 1000\n"), 2);
    std::string err = h.err.str();
    EXPECT_NE(err.find("test.script:2:"), std::string::npos) << err.substr(0, 300);
    // The limit covers the entire message, file name and reason included, not just the quoted
    // line.
    EXPECT_LT(err.size(), 400u) << err.substr(0, 300);
    // The last character is left out because it is the newline ending the message. The cast below
    // matters where char is signed: bytes from 0x80 up would otherwise be negative and count as
    // control bytes.
    for (char ch : err.substr(0, err.size() - 1))
      EXPECT_TRUE(ch == '\t' || static_cast<unsigned char>(ch) >= 0x20) << "a raw control byte in the message";
    EXPECT_EQ(h.engine.now(), 10);
  }
}

TEST(Script, AByteOrderMarkIsSkippedBeforeTheFirstLineOnly) {
  // The UTF-8 encoding of the mark, three bytes.
  const std::string mark = "\xEF\xBB\xBF";
  Harness first;
  EXPECT_EQ(first.run(mark + "wait 100\nwait 5\n"), 0) << first.err.str();
  EXPECT_EQ(first.engine.now(), 105);
  Harness comment;
  // The mark has to go before the line is looked at, or the # would not come first and the comment
  // would be taken for a command.
  EXPECT_EQ(comment.run(mark + "# a comment\nwait 7\n"), 0) << comment.err.str();
  EXPECT_EQ(comment.engine.now(), 7);
  Harness later;
  // On a later line the same bytes are part of the command word, which is then unknown.
  EXPECT_EQ(later.run("wait 100\n" + mark + "wait 5\n"), 2);
  EXPECT_NE(later.err.str().find("test.script:2:"), std::string::npos) << later.err.str();
}

TEST(Script, AFileThatCannotBeWrittenStopsTheRun) {
  Harness h;
  // On Linux /dev/full opens normally and fails each write for lack of space, so this reaches an
  // error that checking the opening alone would miss.
  EXPECT_EQ(h.run("wait 10\ndump /dev/full\nwait 1000\n"), 2);
  EXPECT_NE(h.err.str().find("/dev/full"), std::string::npos) << h.err.str();
  EXPECT_EQ(h.engine.now(), 10);
}

TEST(Script, CommentsBlankLinesAndQuit) {
  Harness h;
  // Covers lines ending in carriage return and newline, both blank and with a command. Only the
  // first wait counts towards the clock, and quit ends with code 0 before the unknown command is
  // reached.
  EXPECT_EQ(h.run("  # indented comment\n\n   \r\nwait 10\r\n#wait 10\nquit\nwait 10\nbogus\n"), 0) << h.err.str();
  EXPECT_EQ(h.engine.now(), 10);
  EXPECT_TRUE(h.err.str().empty());
}

TEST(Script, AlertShareServicesAndShotCommands) {
  Harness h;
  h.openAlert();
  EXPECT_EQ(h.run("alert 2"), 0) << h.err.str();
  EXPECT_EQ(h.alertButtons, std::vector<int>{2});
  EXPECT_FALSE(h.engine.popups().open());

  std::vector<bool> sent;
  // A share sheet closes with its answer, so each round opens its own; sent gives the callback
  // true, cancelled false.
  for (const char* how : {"sent", "cancelled"}) {
    h.engine.popups().share(h.engine.tie(), {"msg", "", ""}, [&](bool s) { sent.push_back(s); });
    EXPECT_EQ(h.run(std::string("share ") + how), 0) << h.err.str();
  }
  EXPECT_EQ(sent, (std::vector<bool>{true, false}));

  EXPECT_EQ(h.run("shot out/a.png"), 0);
  EXPECT_EQ(h.shots, std::vector<std::string>{"out/a.png"});
  // The path still reaches the callback; it is the text returned that turns the shot into an
  // error.
  h.shotError = "disk full";
  EXPECT_EQ(h.run("shot b.png"), 2);
  EXPECT_NE(h.err.str().find("disk full"), std::string::npos) << h.err.str();

  for (const char* how : {"offline", "online"}) {
    EXPECT_EQ(h.run(std::string("services ") + how), 0) << h.err.str();
    EXPECT_EQ(h.engine.services().online(), std::string(how) == "online");
  }

  Harness noShots;
  // A runner without a shot callback must refuse the command, not call an empty function. Here run
  // takes a single line and returns a result, where runAll returns an exit code.
  engine::ScriptRunner bare(noShots.engine, {}, noShots.out);
  EXPECT_FALSE(bare.run("shot a.png").ok);
}

TEST(Script, TypeHandsTheRestOfTheLineToTheOpenTextFieldAsTyped) {
  Harness h;
  std::vector<std::string> typed;
  // Stands in for a text field and keeps each text it is handed.
  h.engine.keys().addText(h.engine.stage().sceneLayer(), [&](const std::string& t) {
    typed.push_back(t);
    return true;
  });
  // Just one space after the command is taken as the separator, so the second line types a space
  // and an x. The two bytes of the accented letter arrive unchanged.
  EXPECT_EQ(h.run("type Alice-\xc3\xa9 d'Or\ntype  x"), 0) << h.err.str();
  EXPECT_EQ(typed, (std::vector<std::string>{"Alice-\xc3\xa9 d'Or", " x"}));
  EXPECT_EQ(h.engine.clock().frames(), 2) << "a frame each";
}

TEST(Script, DumpWritesOneJsonLineOrAFile) {
  Harness h;
  h.engine.stage().sceneLayer().addRect(10, 10, {});
  ASSERT_EQ(h.run("wait 10\ndump -"), 0) << h.err.str();
  std::string text = h.out.str();
  ASSERT_FALSE(text.empty());
  // The first newline is also the last character, so the JSON holds no line break and output can
  // be read line by line.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line expected";
  auto state = nlohmann::json::parse(text);
  for (const char* member : {"scene", "time", "w", "h", "objects", "events"})
    EXPECT_TRUE(state.contains(member)) << member;
  EXPECT_EQ(state["time"], 10);
  EXPECT_EQ(state["w"], 640);
  EXPECT_EQ(state["h"], 960);
  EXPECT_EQ(state["scene"], "");
  EXPECT_TRUE(state["objects"].is_array());
  EXPECT_TRUE(state["events"].is_array());

  std::string file = h.dir.file("state.json");
  ASSERT_EQ(h.run("dump " + file), 0) << h.err.str();
  std::ifstream in(file);
  auto fromFile = nlohmann::json::parse(in);
  // No time passes between the two dumps, so the file must match what went to out.
  EXPECT_EQ(fromFile, state);

  std::string impossible = h.dir.file("state.json/x.json");  // parent is a file
  EXPECT_EQ(h.run("dump " + impossible), 2);
}

// Data hung on a display object; describe adds its fields to that object's entry in the dump, next
// to the engine's own.
struct Cell : engine::UserData {
  int row, col;
  Cell(int r, int c) : row(r), col(c) {}
  void describe(nlohmann::json& fields) const override {
    fields["row"] = row;
    fields["col"] = col;
  }
};

TEST(Dump, SaysWhereEachTouchListenerIsAndWhichPopupsAreUp) {
  Harness h;
  auto& layer = h.engine.stage().sceneLayer();
  // The group has no size of its own. Its child is centred at 100 + 2 * 10 = 120, 200 and measures
  // 80 by 40 on screen, which gives the box 80, 180, 160, 220: left, top, right, bottom.
  auto& button = layer.addGroup();
  button.setPosition(100, 200);
  button.setScale(2);
  button.addRect(40, 20, {}).setPosition(10, 0);  // a group is reached through its children
  button.onTouch = [](const TouchEvent&) {};
  auto& flipped = layer.addRect(10, 30, {});
  flipped.setPosition(50, 50);
  // A mirrored object must still give its left edge before its right: 50 - 5 = 45, then 55.
  flipped.xScale = -1;
  flipped.onTouch = [](const TouchEvent&) {};
  layer.addRect(5, 5, {});  // listens to nothing
  h.openAlert();
  h.engine.popups().share(h.engine.tie(), {});

  nlohmann::json state = engine::dumpState(h.engine);
  std::vector<nlohmann::json> boxes;
  for (auto& o : state["objects"])
    if (o.contains("touch")) boxes.push_back(o["touch"]);
  // Stops here when boxes are missing, since the lines below index the vector.
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], nlohmann::json::parse("[80, 180, 160, 220]"));
  EXPECT_EQ(boxes[1], nlohmann::json::parse("[45, 35, 55, 65]"));
  // Popups are listed in the order they were opened.
  EXPECT_EQ(state["popups"],
            nlohmann::json::parse(R"([{"share": false, "buttons": 2}, {"share": true, "buttons": 2}])"));
}

TEST(Dump, ObjectsBackToFrontWithTheirPlacementOnScreen) {
  Harness h;
  auto& layer = h.engine.stage().sceneLayer();
  auto& g = layer.addGroup();
  g.setPosition(100, 200);
  g.setScale(2);
  // Alpha multiplies down the tree: 0.5 here and 0.5 on the image give the 0.25 expected below.
  // Both are exact in binary, so going through float loses nothing.
  g.alpha = 0.5f;
  auto& back = g.addImage("back.png", 20, 10);
  back.setPosition(5, -5);
  back.alpha = 0.5f;
  back.setData(std::make_unique<Cell>(3, 4));
  auto& label = g.addText("hi", {"font", 10, 0, engine::TextStyle::Align::Center});
  label.visible = false;
  auto& sprite = layer.addSprite("sheet.png", 8, 8, 4);
  sprite.setFrame(3);
  h.engine.stage().overlayLayer().addRect(1, 1, {});

  auto objects = engine::dumpState(h.engine)["objects"];
  std::vector<std::string> kinds;
  for (auto& o : objects) kinds.push_back(o["kind"]);
  // Drawing order: scene layer, its group, the group's children, the sprite, then the overlays.
  EXPECT_EQ(kinds, (std::vector<std::string>{"group", "group", "image", "text", "sprite", "group", "rect"}));

  // Index 2 follows from the order just checked. Its place is the group's plus its own scaled by
  // 2: 100 + 2 * 5 = 110 and 200 - 2 * 5 = 190; the 20 by 10 image becomes 40 by 20.
  auto& img = objects[2];
  EXPECT_EQ(img["file"], "back.png");
  EXPECT_DOUBLE_EQ(img["x"].get<double>(), 110);
  EXPECT_DOUBLE_EQ(img["y"].get<double>(), 190);
  EXPECT_DOUBLE_EQ(img["xScale"].get<double>(), 2);
  EXPECT_DOUBLE_EQ(img["width"].get<double>(), 40);
  EXPECT_DOUBLE_EQ(img["height"].get<double>(), 20);
  EXPECT_DOUBLE_EQ(img["alpha"].get<double>(), 0.25);
  EXPECT_EQ(img["visible"], true);
  EXPECT_EQ(img["row"], 3);
  EXPECT_EQ(img["col"], 4);

  EXPECT_EQ(objects[3]["text"], "hi");
  EXPECT_EQ(objects[3]["visible"], false);
  EXPECT_EQ(objects[4]["frame"], 3);

  // The image's own flag stays true, so the dump has to look at the parents as well.
  g.visible = false;  // a hidden parent hides its children in the dump
  EXPECT_EQ(engine::dumpState(h.engine)["objects"][2]["visible"], false);
}

TEST(Events, RecordsInOrderWithTheClockTime) {
  Harness h;
  auto& log = h.engine.events();
  h.engine.advance(5);
  h.engine.play(h.engine.loadSound("pop.wav"));
  h.engine.advance(5);
  h.engine.vibrate();
  h.engine.openUrl("https://example.org");
  log.record("custom", {{"n", 1}});
  // Two advances of 5 put the sound at 5 and the rest at 10. The sound, the vibration and the link
  // record themselves; only the custom event is recorded by hand.
  auto all = log.all();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], (nlohmann::json{{"t", 5}, {"type", "sound"}, {"file", "pop.wav"}}));
  EXPECT_EQ(all[1]["type"], "vibrate");
  EXPECT_EQ(all[1]["t"], 10);
  EXPECT_EQ(all[2]["url"], "https://example.org");
  EXPECT_EQ(all[3]["n"], 1);
  EXPECT_EQ(log.ofType("vibrate").size(), 1u);
  // The backend is given the number of the loaded sound, 0 for the first, while the event names
  // its file.
  EXPECT_EQ(h.backend.played, std::vector<int>{0});
  EXPECT_EQ(h.backend.vibrations, 1);
  EXPECT_EQ(h.backend.urls, std::vector<std::string>{"https://example.org"});
  // Switching the record off keeps what it already holds and drops what comes after.
  log.setEnabled(false);
  log.record("custom");
  EXPECT_EQ(log.all().size(), 4u);
}

TEST(Events, AnalyticsAppendsOneLinePerEventAndRecordsIt) {
  Harness h;
  auto& analytics = h.engine.analytics();
  h.engine.advance(7);
  analytics.log("level", {{"n", 2}});
  analytics.log("quit", nlohmann::json::array());  // not an object: logged without parameters
  std::ifstream in(analytics.file());
  std::vector<nlohmann::json> lines;
  // Each line is parsed by itself, so an event spread over several lines would throw here.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (nlohmann::json{{"name", "level"}, {"params", {{"n", 2}}}, {"time", 7}}));
  EXPECT_EQ(lines[1]["params"], nlohmann::json::object());
  // The same two events are in the engine's record too, which a dump shows without the file.
  auto recorded = h.engine.events().ofType("analytics");
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0]["name"], "level");
}

TEST(Events, AnAnalyticsFileThatIsNoPlainFileIsNeverWrittenThroughNorWaitedOn) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    // Puts the odd thing at the analytics path. It runs before the first event is logged, since
    // making a pipe or a link needs that path free.
    std::function<void(const fs::path& file, const fs::path& outside)> make;
    bool replaced;  ///< a fresh file takes its place; else the event is dropped
  };
  const Case cases[] = {
      {"a named pipe", [](const fs::path& f, const fs::path&) { ::mkfifo(f.c_str(), 0644); }, true},
      {"a link out of the folder",
       [](const fs::path& f, const fs::path& out) {
         std::ofstream(out / "target") << "kept\n";
         fs::create_symlink(out / "target", f);
       },
       true},
      {"a link to nothing", [](const fs::path& f, const fs::path& out) { fs::create_symlink(out / "none", f); }, true},
      {"a folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    fs::path file = h.engine.analytics().file(), outside = fs::path(h.dir.path()) / "outside";
    fs::create_directories(outside);
    c.make(file, outside);
    // Opening a pipe for writing blocks until someone reads it. On a thread of its own, such a
    // hang becomes a failure after 30 seconds and does not stop the whole test program.
    auto logged = std::async(std::launch::async, [&] { h.engine.analytics().log("Game Start"); });
    if (logged.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the game waits on it";
      // Opening the read end without blocking releases a writer stuck in its open. Without it the
      // wait below, or the future's destructor, would never return.
      int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer go
      logged.wait();
      ::close(reader);
      continue;
    }
    // Writing through the link would have changed this file; the other cases do not make it.
    if (fs::exists(outside / "target")) EXPECT_EQ(testing_support::readFile(outside / "target"), "kept\n");
    // Writing through a link to nothing would create its target.
    EXPECT_FALSE(fs::exists(outside / "none"));
    if (c.replaced) {
      // symlink_status does not follow links, so a link still in place fails here even when it
      // leads to a plain file.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
      // rfind from position 0 tests for a prefix: the new file begins with this event.
      EXPECT_EQ(testing_support::readFile(file).rfind(R"({"name":"Game Start")", 0), 0u) << "the event, in it";
    } else {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(file)));
    }
  }
}

TEST(Events, TheAnalyticsFileKeepsItsNewestWholeLinesUnderItsCap) {
  Harness h;
  // A line takes over 40 bytes, so 200 of them come to more than 8000 and even the largest cap is
  // overrun.
  for (std::size_t cap : {300u, 1000u, 4096u}) {
    SCOPED_TRACE("cap " + std::to_string(cap));
    std::filesystem::remove(h.engine.analytics().file());
    engine::Analytics analytics(h.dir.path(), h.engine.clock(), h.engine.events(), cap);
    const int events = 200;
    for (int i = 0; i < events; ++i) analytics.log("round", {{"n", i}});
    std::ifstream in(analytics.file());
    std::vector<int> kept;
    // A line cut in the middle would fail to parse, so this also proves that whole lines are
    // dropped.
    for (std::string line; std::getline(in, line);) kept.push_back(nlohmann::json::parse(line)["params"]["n"]);
    EXPECT_LE(std::filesystem::file_size(analytics.file()), cap);
    // Guards the call to back() and leaves at least one pair for the check of neighbours.
    ASSERT_GE(kept.size(), 2u);
    // The newest ones, in order, with none missing between them.
    EXPECT_EQ(kept.back(), events - 1);
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], kept[i - 1] + 1);
    // Nothing is left beside it.
    int files = 0;
    // Counts names that begin with "analytics", so a helper file left over from the trimming would
    // be counted as well.
    for (auto& e : std::filesystem::directory_iterator(h.dir.path()))
      files += e.path().filename().string().rfind("analytics", 0) == 0;
    EXPECT_EQ(files, 1);
  }
}

}  // namespace
}  // namespace engine_tests

namespace engine_tests {
namespace {

TEST(Script, AnAlertPressThatOpensASceneShowsItInTheNextDump) {
  Harness h;
  for (const char* name : {"first", "second"})
    h.engine.scenes().add(name, [](engine::Engine& e) { return std::make_unique<engine::Scene>(e); });
  h.engine.scenes().open("first");
  h.engine.settle();
  // The handler asks for the scene change while the script is running; the dump on the next line
  // must already see it, though no command in between moves the clock.
  h.engine.popups().alert(h.engine.tie(), "T", "M", {"Go"}, [&](int) { h.engine.scenes().open("second"); });
  ASSERT_EQ(h.run("alert 1\ndump -"), 0) << h.err.str();
  EXPECT_EQ(nlohmann::json::parse(h.out.str())["scene"], "second");
  EXPECT_EQ(h.engine.now(), 0);  // no frame passed
  // The scenes are taken down while the engine and the rest of the Harness still exist.
  h.engine.scenes().destroyAll();
}

}  // namespace
}  // namespace engine_tests
