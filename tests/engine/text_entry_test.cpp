// The on-screen text field: keys drawn on the panel and the desktop's keyboard type into it,
// within its length and its characters; OK hands the text over once, CANCEL and Escape nothing.

#include "engine/text_entry.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/dump.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Opens the text field, works it the way a player would, and checks what the done callback
// receives. One helper finds a key by the label it shows and taps there, while the other two take
// the desktop's separate ways in: key presses for commands, composed text for letters. Each of
// them advances the clock by 1 so that its effect is in place before the next step.
class TextEntryTest : public engine_tests::EngineTest {
 public:
  std::optional<std::pair<float, float>> placeOf(const std::string& text) {
    // The defaults given to value keep objects without a text or a visible flag from matching or
    // throwing. No result means the text is not on the screen, which is also how the tests see
    // that the panel has closed.
    for (const auto& o : engine::dumpObjects(engine))
      if (o.value("kind", "") == "text" && o.value("text", "") == text && o.value("visible", false))
        return std::pair<float, float>{o["x"].get<float>(), o["y"].get<float>()};
    return std::nullopt;
  }
  void press(const std::string& label) {
    auto at = placeOf(label);
    // A missing key fails here and leaves only this helper; the calling case goes on.
    ASSERT_TRUE(at) << label;
    tap(at->first, at->second);
    engine.advance(1);
  }
  void key(const std::string& name) {
    // The name must be one parseKeyPress knows, since its result is dereferenced directly.
    engine.keyPressed(*engine::parseKeyPress(name));
    engine.advance(1);
  }
  // What the desktop's keyboard types, as the system composed it.
  void typeText(const std::string& text) {
    engine.textTyped(text);
    engine.advance(1);
  }
};

TEST_F(TextEntryTest, TypedTextReachesDoneOnOkOnly) {
  struct Case {
    const char* name;
    std::string start;
    std::size_t maxLength;
    std::string keys;
    std::function<void(TextEntryTest&)> type;
    std::optional<std::string> expected;
    bool names = false;  // a name's field: the name pages, any text but <, > and &
  };
  const Case cases[] = {
      {"keys on the screen", "", 20, "ABC123",
       [](TextEntryTest& t) { t.press("A"), t.press("3"), t.press("SPACE"), t.press("B"), t.press("OK"); }, "A3 B"},
      {"delete takes the last", "ADA", 20, "ABCD",
       [](TextEntryTest& t) { t.press("DELETE"), t.press("C"), t.press("OK"); }, "ADC"},
      {"no further than the length", "", 3, "AB",
       [](TextEntryTest& t) {
         for (int i = 0; i < 5; ++i) t.press("A");
         t.press("OK");
       },
       "AAA"},
      {"the keyboard types, Enter is OK", "", 8, "ABCDEFGHJK",
       [](TextEntryTest& t) { t.typeText("HJ"), t.key("backspace"), t.typeText("K"), t.key("enter"); }, "HK"},
      {"a key not offered types nothing", "", 8, "AB", [](TextEntryTest& t) { t.typeText("ZA"), t.key("enter"); }, "A"},
      {"a key press alone types nothing: the text it makes does", "", 8, "AB",
       [](TextEntryTest& t) { t.key("a"), t.key("enter"); }, ""},
      {"a name as the keyboard writes it", "", 20, "",
       [](TextEntryTest& t) { t.typeText("Alice-\u00e9"), t.key("space"), t.typeText(" d'Or"), t.key("enter"); },
       "Alice-\u00e9 d'Or", true},
      {"no markup in a name", "", 20, "",
       [](TextEntryTest& t) {
         // Split in two because \x takes as many hex digits as follow, and d is one. The three
         // markup signs and the control character are dropped, the letters stay.
         t.typeText(
             "a<b&c>\x01"
             "d"),
             t.key("enter");
       },
       "abcd", true},
      {"the length counts letters, not bytes", "", 3, "",
       [](TextEntryTest& t) { t.typeText("\u00e9\u00e9\u00e9\u00e9\u00e9"), t.key("enter"); }, "\u00e9\u00e9\u00e9",
       true},
      {"delete takes a whole letter, accent and all", "Zo\u00e9e\u0301", 20, "",
       [](TextEntryTest& t) { t.key("backspace"), t.press("DELETE"), t.press("OK"); }, "Zo", true},
      {"capitals by SHIFT for one letter, accents and punctuation on their pages", "", 20, "",
       [](TextEntryTest& t) {
         // Finding b after A proves that SHIFT has lapsed, as labels are matched by case; likewise
         // é after É. The labels àéü and 123 change the page.
         t.press("SHIFT"), t.press("A"), t.press("b"), t.press("\u00e0\u00e9\u00fc"), t.press("SHIFT"),
             t.press("\u00c9"), t.press("\u00e9"), t.press("123"), t.press("!"), t.press("OK");
       },
       "Ab\u00c9\u00e9!", true},
      {"cancel hands nothing", "ADA", 20, "AB", [](TextEntryTest& t) { t.press("B"), t.press("CANCEL"); },
       std::nullopt},
      {"escape hands nothing", "ADA", 20, "AB", [](TextEntryTest& t) { t.key("escape"); }, std::nullopt},
  };
  for (const Case& c : cases) {
    // Lives until the checks are done: an asker gone earlier would not be called, as the next test
    // shows.
    engine::Lifetime asker;
    // Needed beside the text: CANCEL is one call without a text, which would otherwise look the
    // same as a callback that never ran.
    int calls = 0;
    std::optional<std::string> got;
    engine::TextEntryDef d;
    d.title = "YOUR NAME";
    d.text = c.start;
    d.maxLength = c.maxLength;
    d.pages = {{"", c.keys, ""}};
    if (c.names) {
      d.pages = engine::nameKeyPages("<>&");
      d.anyText = true;
      d.refused = "<>&";
    }
    d.done = [&](std::optional<std::string> text) { ++calls, got = text; };
    engine::openTextEntry(engine, asker.tie(), d);
    engine.advance(1);
    c.type(*this);
    engine.advance(1);
    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_FALSE(placeOf("YOUR NAME")) << c.name << ": the panel stays open";
  }
}

TEST_F(TextEntryTest, AnAskerGoneBeforeOkHearsNothing) {
  int calls = 0;
  {
    engine::Lifetime asker;
    engine::TextEntryDef d;
    d.title = "YOUR NAME";
    d.done = [&](std::optional<std::string>) { ++calls; };
    engine::openTextEntry(engine, asker.tie(), d);
    engine.advance(1);
    press("A");
  }
  // No OK follows: the panel must close by itself once its asker is gone.
  engine.advance(100);
  EXPECT_FALSE(placeOf("YOUR NAME"));
  EXPECT_EQ(calls, 0);
}

}  // namespace
