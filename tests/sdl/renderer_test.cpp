/*
 * Draws small stages into memory through the SDL backend and compares single pixels with colours
 * worked out by hand. Tests fill the scene layer of the fixture's engine, call draw, which makes
 * or reuses an offscreen target of the right size, and read colours back through at or from the
 * target itself. Engine, backend, assets and target live as long as the fixture, so a loop within
 * a test has to clear the layer or drop the target when it needs a fresh start. Probe points are
 * mostly given in content units and multiplied by the scale, so one set of points serves several
 * pixel scales.
 */
#include "engine/sdl/stage_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/sdl/offscreen.h"
#include "tests/sdl/sdl_test_support.h"

namespace {

using engine::Color;
using engine::Group;
using engine::TextStyle;
using engine::sdl::Offscreen;
using engine::PixelSize;
using engine::Viewport;

constexpr SDL_Color red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};

/// A small stage (64 x 64 units by default) on a black background, drawn in memory.
class RendererTest : public ::testing::Test {
 protected:
  // The engine is made in the body because its config needs the temporary directory's path first;
  // by then the backend member is already built.
  RendererTest() {
    engine::EngineConfig config;
    config.contentWidth = 64, config.contentHeight = 64;
    config.dataDir = data.path();
    engine = std::make_unique<engine::Engine>(config, backend);
  }

  Group& layer() { return engine->stage().sceneLayer(); }

  /// Draws the stage at a scale into a target of the content's size times the scale.
  Offscreen& draw(float scale, Viewport view = {}) {
    // A content width equal to the design width is taken to mean that the caller set none, and is
    // replaced by the 64 x 64 of the test stage.
    if (view.content.width == engine::designWidth) view.content = {64, 64};
    view.scale = scale;
    // The offsets are margins in pixels on both sides, so they are added twice and are not scaled.
    // Without margins, scale 3 gives a target of 192 x 192.
    PixelSize size{static_cast<int>(view.content.width * scale + 2 * view.offsetX),
                   static_cast<int>(view.content.height * scale + 2 * view.offsetY)};
    // A target of the same size is kept, and with it the renderer's decoded pictures and cached
    // texts. A change of size starts again with a new renderer.
    if (!target || !(target->size() == size)) target = std::make_unique<Offscreen>(backend, size);
    EXPECT_TRUE(target->ok()) << target->error();
    engine->setPixelScale(scale);
    target->draw(*engine, view);
    return *target;
  }

  /// The colour at a point given in content units, at the scale last drawn.
  SDL_Color at(float x, float y, float scale) const {
    // Needs an earlier draw at the same scale, since target is null until then. The casts cut off
    // fractions: at scale 0.5 the point (11, 30) is read from pixel (5, 15).
    return target->pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
  }

  // The order of these members matters. The backend is built from the assets' path and the
  // warnings stream, and the engine and target are built on the backend; destruction runs in
  // reverse, so users go before what they use.
  sdl_tests::TestAssets assets;
  testing_support::TempDir data;
  std::ostringstream warnings;
  engine::sdl::SdlBackend backend{assets.path(), false, warnings};
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<Offscreen> target;
};

// The tolerance absorbs rounding in blends: half of 255 is 127.5 and may come out as 127 or 128.
// Alpha is not compared.
void expectColor(SDL_Color got, SDL_Color want, int tolerance = 2) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
}

/// A stage to build and the colours expected at points of it, in content units.
struct SceneCase {
  const char* name;
  std::function<void(Group&)> build;
  std::vector<std::tuple<float, float, SDL_Color>> probes;
};

TEST_F(RendererTest, ObjectsAreDrawnCentredWithTheirPlacementTintAndOpacityAtEveryScale) {
  const SceneCase cases[] = {
      {"a rect is centred on its position",
       [](Group& g) {
         // Covers 10..30 x 25..35. The probes stay one unit inside or two outside, so they still
         // hold at scale 0.5, where the top and bottom edges fall on half pixels.
         g.addRect(20, 10, {1, 0, 0, 1}).setPosition(20, 30);
       },
       {{11, 30, red}, {29, 30, red}, {20, 26, red}, {8, 30, black}, {32, 30, black}, {20, 37, black}}},
      {"tint multiplies the fill",
       [](Group& g) {
         auto& r = g.addRect(20, 20, {1, 1, 0, 1});
         r.setPosition(32, 32);
         // Channels are multiplied one by one: yellow (1, 1, 0) times cyan (0, 1, 1) leaves (0, 1,
         // 0).
         r.setTint(0, 1, 1);
       },
       {{32, 32, green}}},
      {"half opacity blends with what is below",
       [](Group& g) {
         g.addRect(64, 64, {0, 0, 1, 1}).setPosition(32, 32);
         auto& top = g.addRect(20, 20, {1, 0, 0, 1});
         top.setPosition(32, 32);
         // Red gives 0.5 * 255 and the blue below keeps the other half, hence 128 and 127; the
         // probe at (5, 5) shows the blue left alone.
         top.alpha = 0.5f;
       },
       {{32, 32, SDL_Color{128, 0, 127, 255}}, {5, 5, blue}}},
      {"invisible objects and transparent groups are skipped",
       [](Group& g) {
         auto& hidden = g.addRect(20, 20, {1, 0, 0, 1});
         hidden.setPosition(16, 16);
         hidden.visible = false;
         auto& faded = g.addGroup();
         faded.alpha = 0;
         // The child is itself fully opaque, so only the group's zero alpha can keep it off the
         // screen.
         faded.addRect(20, 20, {0, 1, 0, 1}).setPosition(48, 48);
       },
       {{16, 16, black}, {48, 48, black}}},
      {"a group's opacity carries to its children",
       [](Group& g) {
         auto& group = g.addGroup();
         group.alpha = 0.5f;
         group.addRect(20, 20, {1, 0, 0, 1}).setPosition(32, 32);
       },
       {{32, 32, SDL_Color{128, 0, 0, 255}}}},
      {"a group's position and scale carry to its children",
       [](Group& g) {
         auto& group = g.addGroup();
         group.setPosition(30, 30);
         // The scale acts on the child's offset as well as its size: its centre lands at x = 30 +
         // 2 * 5 = 40 and its sides become 2 * 5 = 10.
         group.setScale(2);
         group.addRect(5, 5, {0, 1, 0, 1}).setPosition(5, 0);  // covers 35..45 x 25..35
       },
       {{36, 26, green}, {43, 33, green}, {33, 30, black}, {47, 30, black}, {40, 23, black}}},
      {"later children are drawn on top",
       [](Group& g) {
         auto& under = g.addRect(30, 30, {1, 0, 0, 1});
         under.setPosition(32, 32);
         g.addRect(10, 10, {0, 0, 1, 1}).setPosition(32, 32);
         // Added first, the red rect would lie under the blue one; once moved to the front it
         // covers the smaller blue rect completely.
         under.toFront();
       },
       {{32, 32, red}}},
  };
  for (const auto& c : cases) {
    for (float scale : {1.0f, 2.0f, 0.5f}) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
      // Each case is built anew for each scale, so the objects of the previous round have to be
      // gone first.
      layer().clear();
      engine->settle();
      c.build(layer());
      draw(scale);
      for (auto& [x, y, color] : c.probes) {
        SCOPED_TRACE("at " + std::to_string(x) + ", " + std::to_string(y));
        expectColor(at(x, y, scale), color);
      }
    }
  }
  EXPECT_TRUE(warnings.str().empty()) << warnings.str();
}

TEST_F(RendererTest, TheBackgroundFillsTheLetterboxAndNothingPaintsOverIt) {
  engine->setBackground({0, 0, 1, 1});
  // Spans -68..132 in both directions, so it would cover all four margins if drawing were not kept
  // to the content area.
  layer().addRect(200, 200, {1, 0, 0, 1}).setPosition(32, 32);  // far larger than the content
  Viewport view;
  view.content = {64, 64};
  view.offsetX = 10, view.offsetY = 4;
  Offscreen& shot = draw(1, view);  // 84 x 72 pixels, content at 10..74 x 4..68
  expectColor(shot.pixel(5, 30), blue);
  expectColor(shot.pixel(80, 30), blue);
  expectColor(shot.pixel(40, 1), blue);
  expectColor(shot.pixel(40, 70), blue);
  // These are the very first and last pixels of the content, so a clip area that is off by one
  // pixel on any side shows up here or in the size of the margins.
  expectColor(shot.pixel(10, 4), red);
  expectColor(shot.pixel(73, 67), red);
}

TEST_F(RendererTest, PicturesAreStretchedTintedAndMirroredByNegativeScales) {
  assets.picture("halves.png", 8, 8, {red, blue});
  // The last argument, false, stacks the colours from top to bottom; without it they stand side by
  // side.
  assets.picture("stack.png", 8, 8, {red, blue}, false);
  auto& plain = layer().addImage("halves.png", 20, 20);
  plain.setPosition(16, 16);
  auto& mirrored = layer().addImage("halves.png", 20, 20);
  mirrored.setPosition(48, 16);
  // Mirroring happens about the object's own centre, so the picture still covers 38..58 but has
  // blue on the left.
  mirrored.xScale = -1;
  auto& flipped = layer().addImage("stack.png", 20, 20);
  flipped.setPosition(16, 48);
  flipped.yScale = -1;
  auto& tinted = layer().addImage("halves.png", 20, 20);
  tinted.setPosition(48, 48);
  // The red half has no blue to keep and turns black; the blue half becomes 0.5 * 255, about 128.
  tinted.setTint(0, 0, 0.5f);
  for (float scale : {1.0f, 3.0f}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    draw(scale);
    // The probes lie six units to either side of a centre, away from the seam where scaling may
    // mix the two colours.
    expectColor(at(10, 16, scale), red);
    expectColor(at(22, 16, scale), blue);
    expectColor(at(42, 16, scale), blue);
    expectColor(at(54, 16, scale), red);
    expectColor(at(16, 42, scale), blue);
    expectColor(at(16, 54, scale), red);
    expectColor(at(42, 48, scale), black);
    expectColor(at(54, 48, scale), SDL_Color{0, 0, 128, 255});
    expectColor(at(4, 16, scale), black);
  }
}

TEST_F(RendererTest, DoubleSizePicturesAreUsedFromAPixelScaleOfOneAndAHalf) {
  assets.picture("block.png", 4, 4, {red});
  assets.picture("block@2x.png", 8, 8, {green});
  // Has no double-size partner, so this file must be chosen and drawn at every scale.
  assets.picture("lonely.png", 4, 4, {blue});
  layer().addImage("block.png", 20, 20).setPosition(16, 16);
  layer().addImage("lonely.png", 20, 20).setPosition(48, 16);
  // One target throughout, as a window that is resized keeps its renderer.
  Offscreen shot(backend, {128, 128});
  struct Case {
    float scale;
    SDL_Color block;
  };
  // The cases stand on both sides of the 1.5 threshold. The last one returns to 1, so a renderer
  // that already holds the double-size picture has to change back.
  for (Case c : {Case{1, red}, Case{1.49f, red}, Case{1.5f, green}, Case{2, green}, Case{1, red}}) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    std::string chosen = engine::sdl::picturePath(assets.path(), "block.png", c.scale);
    EXPECT_EQ(std::filesystem::path(chosen).filename(), c.scale >= 1.5f ? "block@2x.png" : "block.png");
    EXPECT_EQ(std::filesystem::path(engine::sdl::picturePath(assets.path(), "lonely.png", c.scale)).filename(),
              "lonely.png");
    Viewport view;
    view.scale = c.scale;
    view.content = {64, 64};
    shot.draw(*engine, view);
    expectColor(shot.pixel(static_cast<int>(16 * c.scale), static_cast<int>(16 * c.scale)), c.block);
    expectColor(shot.pixel(static_cast<int>(48 * c.scale), static_cast<int>(16 * c.scale)), blue);
  }
}

TEST_F(RendererTest, ASpriteShowsOneFrameOfItsStackedSheet) {
  // Three frames of 4 x 4 lie one below the other, and frame numbers count from 1 at the top.
  assets.picture("sheet.png", 4, 12, {red, green, blue}, false);
  auto& sprite = layer().addSprite("sheet.png", 20, 20, 3);
  sprite.setPosition(32, 32);
  for (auto [frame, color] : {std::pair{1, red}, std::pair{2, green}, std::pair{3, blue}}) {
    sprite.setFrame(frame);
    draw(2);
    SCOPED_TRACE("frame " + std::to_string(frame));
    // The sprite covers 22..42, so the outer points lie near opposite corners, where a wrongly cut
    // frame would let a neighbour's colour in.
    for (auto [x, y] : {std::pair{24.0f, 24.0f}, std::pair{32.0f, 32.0f}, std::pair{40.0f, 40.0f}})
      expectColor(at(x, y, 2), color);
    expectColor(at(32, 20, 2), black);
  }
}

TEST_F(RendererTest, AMissingPictureIsReportedOnceAndDrawsNothing) {
  layer().addImage("nowhere.png", 20, 20).setPosition(16, 16);
  layer().addSprite("nowhere.png", 20, 20, 2).setPosition(48, 48);
  // Two objects use the missing file and the stage is drawn twice, yet just one warning is
  // expected.
  draw(1);
  draw(1);
  expectColor(at(16, 16, 1), black);
  EXPECT_EQ(backend.warnings().count(), 1);
  EXPECT_NE(warnings.str().find("nowhere.png"), std::string::npos) << warnings.str();
}

TEST_F(RendererTest, APictureIsDecodedOnlyOnceSomeOfItIsSeen) {
  struct Case {
    const char* what;
    std::function<void(engine::DisplayObject&)> hide;
  };
  const Case cases[] = {
      {"off the content area", [](engine::DisplayObject& o) { o.setPosition(200, 32); }},
      {"transparent", [](engine::DisplayObject& o) { o.alpha = 0; }},
      {"tinted transparent", [](engine::DisplayObject& o) { o.tint.a = 0; }},
      {"scaled to nothing", [](engine::DisplayObject& o) { o.setScale(0); }},
  };
  assets.picture("seen.png", 4, 4, {red}, false);
  assets.picture("sheet.png", 4, 8, {red, green}, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new target means a renderer that has decoded nothing; otherwise the counts would carry
    // over from the previous case.
    target.reset();
    layer().clear();
    auto& image = layer().addImage("seen.png", 20, 20);
    auto& sprite = layer().addSprite("sheet.png", 20, 20, 2);
    image.setPosition(16, 16), sprite.setPosition(48, 48);
    c.hide(image), c.hide(sprite);
    draw(1);
    EXPECT_EQ(target->stage().decodedPictures(), 0u);
    // Undoes every way of hiding at once, whichever the case used. The sprite stays hidden, so
    // only one picture may be decoded by the next draw.
    image.setPosition(16, 16), image.alpha = 1, image.tint.a = 1, image.setScale(1);
    draw(1);
    EXPECT_EQ(target->stage().decodedPictures(), 1u);
    expectColor(at(16, 16, 1), red);
    sprite.setPosition(48, 48), sprite.alpha = 1, sprite.tint.a = 1, sprite.setScale(1);
    draw(1);
    EXPECT_EQ(target->stage().decodedPictures(), 2u);
    // No frame was set on the sprite, so it shows the first, which is red.
    expectColor(at(48, 48, 1), red);
  }
}

/// The box of pixels brighter than half in any channel; empty when there are none.
SDL_Rect litBox(const Offscreen& shot, SDL_Color* brightest = nullptr) {
  // The start values are turned inside out so that the first lit pixel sets all four edges; x1
  // still being -1 at the end means nothing was lit.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  for (int y = 0; y < shot.size().height; ++y)
    for (int x = 0; x < shot.size().width; ++x) {
      SDL_Color c = shot.pixel(x, y);
      if (std::max({c.r, c.g, c.b}) < 128) continue;
      // Only ever raises the value passed in, so the caller has to start it at black.
      if (brightest && c.r + c.g + c.b > brightest->r + brightest->g + brightest->b) *brightest = c;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  // Both edges are inclusive, hence the + 1: a single lit pixel gives a box of 1 x 1.
  return x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST_F(RendererTest, TextIsDrawnInItsColourInsideItsMeasuredBoxAndRenderedAtThePixelSize) {
  auto& text = layer().addText("HHHH", {sdl_tests::testFont, 12, 0, TextStyle::Align::Center}, {1, 1, 0, 1});
  text.setPosition(32, 32);
  text.setTint(1, 0, 1);  // yellow times magenta: red
  engine::Size measured = text.size();
  SDL_Rect lit[2];
  for (int i = 0; i < 2; ++i) {
    float scale = i ? 4.0f : 1.0f;
    SDL_Color brightest{0, 0, 0, 0};
    lit[i] = litBox(draw(scale), &brightest);
    SCOPED_TRACE("scale " + std::to_string(scale));
    ASSERT_GT(lit[i].w, 0);
    // Edge pixels of glyphs are blended with the background, so the colour is judged by the
    // brightest pixel alone.
    EXPECT_GT(brightest.r, 200);
    EXPECT_LT(brightest.g, 40);
    // Every lit pixel lies within the measured box around the position (one pixel of slack).
    EXPECT_GE(lit[i].x, (32 - measured.width / 2) * scale - 1);
    EXPECT_LE(lit[i].x + lit[i].w, (32 + measured.width / 2) * scale + 1);
    EXPECT_GE(lit[i].y, (32 - measured.height / 2) * scale - 1);
    EXPECT_LE(lit[i].y + lit[i].h, (32 + measured.height / 2) * scale + 1);
  }
  // Rendered at four times the point size rather than stretched: same shape, four times as big.
  EXPECT_NEAR(static_cast<double>(lit[1].w) / lit[0].w, 4, 0.4);
}

TEST_F(RendererTest, WrappedTextSitsInItsBlockByItsAlignment) {
  // A 50-unit block centred at 32 spans 7..57; "Hi" is much narrower, so where its lit pixels
  // start and end (content units) shows the alignment.
  struct Case {
    TextStyle::Align align;
    float startMin, startMax, endMin, endMax;
  };
  // Left pins the start near 7, right pins the end near 57, and centre keeps the two on either
  // side of 32. At scale 2 the left case therefore accepts a first lit pixel from 13 to 18.
  for (Case c : {Case{TextStyle::Align::Left, 7, 9, 10, 30}, Case{TextStyle::Align::Right, 34, 54, 55, 57},
                 Case{TextStyle::Align::Center, 20, 30, 34, 44}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    layer().clear();
    engine->settle();
    layer().addText("Hi", {sdl_tests::testFont, 12, 50, c.align}).setPosition(32, 32);
    SDL_Rect lit = litBox(draw(2));
    ASSERT_GT(lit.w, 0);
    EXPECT_GE(lit.x, c.startMin * 2 - 1);
    EXPECT_LE(lit.x, c.startMax * 2);
    EXPECT_GE(lit.x + lit.w, c.endMin * 2);
    EXPECT_LE(lit.x + lit.w, c.endMax * 2 + 1);
  }
}

TEST_F(RendererTest, ChangingTextsDoNotPileUpTextures) {
  auto& score = layer().addText("0", {sdl_tests::testFont, 12, 0, TextStyle::Align::Center});
  score.setPosition(32, 32);
  layer().addText("Score", {sdl_tests::testFont, 12, 0, TextStyle::Align::Center}).setPosition(32, 10);
  for (int i = 1; i <= 400; ++i) {
    score.setText(std::to_string(i));
    draw(1);
    // Each round brings one new text, so what may remain is the scores still within their
    // lifetime, plus the current score and the label.
    ASSERT_LE(target->stage().cachedTexts(), engine::sdl::StageRenderer::textLifetime + 2);
  }
  // One draw more than the lifetime, with nothing changing, lets the last outdated score expire.
  for (int i = 0; i <= engine::sdl::StageRenderer::textLifetime; ++i) draw(1);
  EXPECT_EQ(target->stage().cachedTexts(), 2u);  // the score as it is now, and the label
}

}  // namespace
