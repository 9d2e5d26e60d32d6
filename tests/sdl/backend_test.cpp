#include "engine/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/sdl/sdl_test_support.h"

namespace {

using engine::TextStyle;
using engine::sdl::SdlBackend;
using sdl_tests::testFont;

class BackendTest : public ::testing::Test {
 protected:
  TextStyle style(float size, float wrap = 0, TextStyle::Align align = TextStyle::Align::Center) {
    return {testFont, size, wrap, align};
  }
  // Declaration order matters: the backend takes the assets' path and the warning stream when it
  // is built, so both come first, and destruction in reverse order ends the backend before either
  // of them.
  sdl_tests::TestAssets assets;
  std::ostringstream warnings;
  SdlBackend backend{assets.path(), false, warnings};
};

TEST_F(BackendTest, OneLineGrowsWithItsTextAndItsSize) {
  float previous = 0, lineHeight = backend.measure("1", style(20)).height;
  // Each string extends the one before it, so the width must strictly grow; starting from 0 also
  // demands a positive width for the first.
  for (const char* text : {"1", "12", "1234", "12345678", "1234567812345678"}) {
    engine::Size s = backend.measure(text, style(20));
    EXPECT_GT(s.width, previous) << text;
    EXPECT_FLOAT_EQ(s.height, lineHeight) << text;
    previous = s.width;
  }
  // Content units: a line is about as tall as its size, and twice the size is twice as big.
  EXPECT_GT(lineHeight, 20);
  EXPECT_LT(lineHeight, 30);
  engine::Size small = backend.measure("Score 1234", style(20)), big = backend.measure("Score 1234", style(40));
  EXPECT_NEAR(big.width / small.width, 2, 0.1);
  EXPECT_NEAR(big.height / small.height, 2, 0.1);
  EXPECT_TRUE(warnings.str().empty()) << warnings.str();
}

TEST_F(BackendTest, WrappedTextIsABlockAsWideAsItsWrapAndAsTallAsItsLines) {
  float line = backend.measure("x", style(20)).height;
  std::string longText = "the quick brown fox jumps over the lazy dog and keeps on running far away";
  for (auto align : {TextStyle::Align::Left, TextStyle::Align::Center, TextStyle::Align::Right}) {
    engine::Size wrapped = backend.measure(longText, style(20, 200, align));
    EXPECT_FLOAT_EQ(wrapped.width, 200);
    EXPECT_GE(wrapped.height, 3 * line);  // over 700 units of text in 200-unit lines
    // The height must be a whole number of lines: with a line of 24, a block of 96 leaves 0, but
    // 100 leaves 4 and fails.
    EXPECT_FLOAT_EQ(std::fmod(wrapped.height, line), 0);
    engine::Size shortText = backend.measure("Hi", style(20, 200, align));
    EXPECT_FLOAT_EQ(shortText.width, 200);
    EXPECT_FLOAT_EQ(shortText.height, line);
  }
  // Without a wrap only line breaks start new lines, and the block is as wide as its widest line.
  engine::Size twoLines = backend.measure("short\na longer line", style(20));
  EXPECT_FLOAT_EQ(twoLines.height, 2 * line);
  EXPECT_FLOAT_EQ(twoLines.width, backend.measure("a longer line", style(20)).width);
}

TEST_F(BackendTest, AMissingFontIsReportedOnceAndStillGivesAUsableSize) {
  TextStyle missing{"NoSuchFont", 20, 0, TextStyle::Align::Center};
  engine::Size a = backend.measure("hello", missing);
  engine::Size b = backend.measure("hello world", missing);
  EXPECT_GT(a.width, 0);
  // The fallback size must still follow the text, so one constant size would fail here.
  EXPECT_GT(b.width, a.width);
  EXPECT_GT(a.height, 0);
  EXPECT_EQ(backend.warnings().count(), 1);
  EXPECT_NE(warnings.str().find("NoSuchFont.ttf"), std::string::npos) << warnings.str();
}

TEST_F(BackendTest, WithoutDevicesSoundsGetHandlesButNothingIsOpened) {
  assets.sound("sfx_a.wav");
  assets.sound("sfx_b.wav");
  int a = backend.loadSound("sfx_a.wav"), b = backend.loadSound("sfx_b.wav");
  EXPECT_GE(a, 0);
  EXPECT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(backend.loadSound("sfx_a.wav"), a);
  backend.playSound(a);
  // -1 is what a failed load returns, so playing it has to pass without a warning, which the check
  // on the stream below confirms.
  backend.playSound(-1);
  backend.vibrate();
  backend.openUrl("https://example.com/");  // must not start a browser
  EXPECT_FALSE(backend.audioOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_TRUE(warnings.str().empty()) << warnings.str();
  // A missing file is reported even when nothing would be heard.
  EXPECT_EQ(backend.loadSound("sfx_missing.wav"), -1);
  EXPECT_EQ(backend.loadSound("sfx_missing.wav"), -1);
  EXPECT_EQ(backend.warnings().count(), 1);
  EXPECT_NE(warnings.str().find("sfx_missing.wav"), std::string::npos);
}

struct AudioCase {
  const char* driver;
  bool opens;
};

void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.driver; }

class AudioTest : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioTest, SoundsPlayOnADeviceAndAMissingDeviceIsReportedOnce) {
  sdl_tests::setEnv("SDL_AUDIODRIVER", GetParam().driver);
  sdl_tests::TestAssets assets;
  assets.sound("sfx_bloop.wav");
  std::ostringstream warnings;
  {
    SdlBackend backend(assets.path(), true, warnings);
    EXPECT_EQ(backend.audioOpen(), GetParam().opens);
    int handle = backend.loadSound("sfx_bloop.wav");
    EXPECT_GE(handle, 0);
    backend.playSound(handle);
    backend.playSound(handle);
    EXPECT_EQ(backend.loadSound("sfx_gone.wav"), -1);
    int expectedWarnings = GetParam().opens ? 1 : 2;  // the missing file, and the missing device
    EXPECT_EQ(backend.warnings().count(), expectedWarnings) << warnings.str();
    // Both sides are booleans, so this demands the message with "none" and its absence with
    // "dummy".
    EXPECT_EQ(warnings.str().find("no audio device") != std::string::npos, !GetParam().opens) << warnings.str();
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);  // closed again with the backend
}

// SDL's dummy driver accepts sound without hardware, while "none" names no driver, so opening
// fails. The lambda makes the driver the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Drivers, AudioTest, ::testing::Values(AudioCase{"dummy", true}, AudioCase{"none", false}),
                         [](const auto& info) { return std::string(info.param.driver); });

// Which drivers SDL is offered: ALSA only where it has a device to open.
TEST(AudioDrivers, AlsaIsOfferedOnlyWithADevice) {
  const std::vector<std::string> debian = {"pulseaudio", "alsa", "sndio", "pipewire", "dsp", "disk", "dummy"};
  struct Case {
    std::vector<std::string> compiled;
    bool alsaDevice;
    std::string list;
  };
  for (const Case& c : std::vector<Case>{
           {debian, true, ""},                              // SDL's own choice, ALSA included
           {debian, false, "pulseaudio,sndio,pipewire,dsp"},  // neither ALSA nor the named-only ones
           {{"pulseaudio", "pipewire", "dummy"}, false, ""},  // no ALSA to leave out
           {{"alsa", "disk", "dummy"}, false, ""},          // nothing else to play on: SDL decides
       })
    EXPECT_EQ(engine::sdl::audioDriverList(c.compiled, c.alsaDevice), c.list)
        << c.compiled.size() << " drivers, device " << c.alsaDevice;
}

TEST(AudioDrivers, AnAlsaDeviceIsAPlaybackFileInItsFolder) {
  namespace fs = std::filesystem;
  testing_support::TempDir scratch;
  fs::path snd = scratch.file("snd");
  EXPECT_FALSE(engine::sdl::hasAlsaDevice(snd.string()));  // no folder: no ALSA at all
  fs::create_directories(snd);
  EXPECT_FALSE(engine::sdl::hasAlsaDevice(snd.string()));
  std::ofstream(snd / "controlC0");  // a card's mixer alone plays nothing
  std::ofstream(snd / "timer");
  std::ofstream(snd / "pcmC0D0c");  // a microphone
  EXPECT_FALSE(engine::sdl::hasAlsaDevice(snd.string()));
  std::ofstream(snd / "pcmC0D0p");
  EXPECT_TRUE(engine::sdl::hasAlsaDevice(snd.string()));
}

}  // namespace
