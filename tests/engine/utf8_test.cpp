// Text from outside the game made showable and cut by characters: a name is never split inside a
// letter, ill-formed bytes and control characters never reach the screen or a file, and JSON
// written from odd text never fails.

#include "engine/utf8.h"

#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"

namespace {

namespace utf8 = engine::utf8;

const std::string e_acute = "\xc3\xa9";       // é
const std::string e_combined = "e\xcc\x81";   // e and a combining acute
const std::string clef = "\xf0\x9d\x84\x9e";  // 𝄞, four bytes

TEST(Utf8, WellFormedTextIsToldFromIllFormed) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // The ill-formed rows are more than stray bytes: c0 af spells "/" (2f) in two bytes where one is
  // enough, ed a0 80 would decode to U+D800, and f4 90 80 80 to U+110000, one past the last code
  // point.
  const Case cases[] = {
      {"plain", "Ada", true},
      {"two, three and four bytes", e_acute + "\xe2\x82\xac" + clef, true},
      {"a stray continuation byte", "A\x80", false},
      {"a letter cut short", "\xc3", false},
      {"Latin-1, not UTF-8", "Zo\xe9", false},
      {"an overlong slash", "\xc0\xaf", false},
      {"an overlong three-byte form", "\xe0\x80\xaf", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"empty", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::valid(c.text), c.valid) << c.name;
}

TEST(Utf8, CleanTextHasNoIllFormedBytesAndNoControls) {
  struct Case {
    std::string in, out;
  };
  // Each ill-formed byte here becomes "?" and each control a space, DEL and C1 included. "d"
  // stands in a literal of its own because a hex escape takes every hex digit after it, so "\x7fd"
  // would be read as one number.
  const Case cases[] = {
      {"Alice-" + e_acute, "Alice-" + e_acute},
      {"Zo\xe9", "Zo?"},
      {"a\nb\tc\x7f"
       "d",
       "a b c d"},
      {"\xc2\x85"
       "x",
       " x"},  // a C1 control
      {"\xc3", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8::clean(c.in), c.out) << c.in;
    EXPECT_TRUE(utf8::valid(utf8::clean(c.in))) << c.in;
  }
  EXPECT_EQ(utf8::repaired("a\n\xff"), "a\n?") << "repaired keeps controls";
}

TEST(Utf8, TextIsCutAtACharacterWithItsMarks) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "\xc3\x89";  // É
  struct Case {
    const char* name;
    std::string text;
    std::size_t n;
    std::string prefix, suffix;
  };
  // The count is in code points, not bytes: 13 of the two-byte letters are 26 bytes, and the last
  // 13 start at byte 14. Marks come on top: the prefix of 3 takes Z, o, e and then the accent too,
  // four code points in all.
  const Case cases[] = {
      {"two-byte letters", twenty, 13, twenty.substr(0, 26), twenty.substr(14)},
      {"longer than the text", "Ada", 10, "Ada", "Ada"},
      {"a combining accent stays with its letter", "Zo" + e_combined + "!", 3, "Zo" + e_combined, e_combined + "!"},
      {"four bytes", "a" + clef + "b", 2, "a" + clef, clef + "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8::prefix(c.text, c.n), c.prefix) << c.name;
    EXPECT_EQ(utf8::suffix(c.text, c.n), c.suffix) << c.name;
    EXPECT_TRUE(utf8::valid(utf8::prefix(c.text, c.n))) << c.name;
  }
  EXPECT_EQ(utf8::length(twenty), 20u);
  EXPECT_EQ(utf8::length("Zo" + e_combined), 4u);
  // The accent goes with its letter in one step, though length counts them as two. The last of the
  // calls below meets an empty string and must leave it empty.
  std::string name = "Zo" + e_combined;
  utf8::popBack(name);
  EXPECT_EQ(name, "Zo");
  name = "a" + clef;
  utf8::popBack(name);
  EXPECT_EQ(name, "a");
  utf8::popBack(name);
  utf8::popBack(name);
  EXPECT_EQ(name, "");
}

TEST(Utf8, JsonOfOddTextIsWrittenNotThrown) {
  // The library's own dump throws on ill-formed UTF-8 by default. Here the byte e9 comes back as
  // U+FFFD (ef bf bd), not as the "?" that clean puts in.
  nlohmann::json j = {{"name", "Zo\xe9"}};
  std::string text;
  EXPECT_NO_THROW(text = engine::jsonText(j));
  EXPECT_EQ(nlohmann::json::parse(text)["name"], "Zo\xef\xbf\xbd");
}

class FitTextTest : public engine_tests::EngineTest {};

TEST_F(FitTextTest, ATooLongTextIsCutAtACharacterWithAnEllipsis) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "\xc3\x89";
  engine::Text& t = engine.stage().sceneLayer().addText("", {"font", 20});
  // The tests' measurer counts bytes: the whole name is 400 units wide.
  const std::string ellipsis = "\xe2\x80\xa6";
  struct Case {
    const char* name;
    float room;
    bool keepEnd;
    std::string shown;
  };
  // At 10 units a byte, room for 200 is 20 bytes. The ellipsis takes 3, and the 17 left hold 8
  // whole letters of two bytes, so 190 units are shown.
  const Case cases[] = {
      {"room for the whole", 400, false, twenty},
      {"cut at the end", 200, false, twenty.substr(0, 2 * 8) + ellipsis},
      {"cut at the start", 200, true, ellipsis + twenty.substr(2 * 12)},
  };
  for (const Case& c : cases) {
    engine::fitText(t, twenty, c.room, c.keepEnd);
    EXPECT_EQ(t.text(), c.shown) << c.name;
    EXPECT_LE(t.size().width, c.room) << c.name;
  }
  t.setText("Zo\xe9");
  EXPECT_EQ(t.text(), "Zo?") << "a text on screen is always well-formed";
}

}  // namespace
