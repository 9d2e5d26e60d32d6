/*
 * Draws the engine's current stage with an SDL renderer, as a walk down the tree of display
 * objects that carries placement and opacity from parent to child. draw() stores the viewport and
 * the clip area first, because the pixel arithmetic, the on-screen test and the choice of picture
 * resolution all read them. Pictures, cut sprite sheets and rendered texts are turned into
 * textures at first need and kept in caches. Pictures and sheets stay for the renderer's lifetime
 * unless a sheet is cut anew, while texts that have gone unused for long enough are dropped at the
 * end of a draw.
 */
#include "engine/sdl/stage_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace engine::sdl {

namespace {

// Out-of-range values saturate before rounding, so a tint above 1 cannot wrap around in the byte;
// 0.5 becomes 128.
Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Below this opacity nothing drawn changes a pixel by more than three levels of 255: such
// objects are touch areas (the speed mode's cell squares, the paint background), not pictures.
constexpr float unseenAlpha = 3.0f / 255;

void prepare(SDL_Texture* texture) {
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // Linear filtering so that objects moving or scaling by fractions of a pixel glide smoothly.
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
}

// The modulation stays on the texture, and several objects may share one, so it has to be set
// again before every copy.
void modulate(SDL_Texture* texture, Color c, float alpha) {
  SDL_SetTextureColorMod(texture, channel(c.r), channel(c.g), channel(c.b));
  SDL_SetTextureAlphaMod(texture, channel(c.a * alpha));
}

}  // namespace

std::string picturePath(const std::string& assetsDir, const std::string& file, float pixelScale) {
  std::filesystem::path base =
      assetsDir.empty() ? std::filesystem::path(file) : std::filesystem::path(assetsDir) / file;
  if (pixelScale >= 1.5f) {
    std::filesystem::path hi = base;
    hi.replace_filename(base.stem().string() + "@2x" + base.extension().string());
    std::error_code ec;
    if (std::filesystem::is_regular_file(hi, ec)) return hi.string();
  }
  return base.string();
}

StageRenderer::StageRenderer(SDL_Renderer* renderer, SdlBackend& backend) : renderer_(renderer), backend_(backend) {}

// The SDL renderer must outlive this object: destroying it frees its textures too, and the
// pointers held here would then dangle.
StageRenderer::~StageRenderer() {
  for (auto& cache : pictures_)
    for (auto& [key, p] : cache)
      if (p.texture) SDL_DestroyTexture(p.texture);
  for (auto& cache : sheets_)
    for (auto& [key, sheet] : cache)
      for (SDL_Texture* t : sheet.frames) SDL_DestroyTexture(t);
  for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
}

// Files that failed to load count as well, since their empty entries are cached like the others.
std::size_t StageRenderer::decodedPictures() const {
  std::size_t n = 0;
  for (int r = 0; r < 2; ++r) n += pictures_[r].size() + sheets_[r].size();
  return n;
}

// Must mix in nothing that TextEqual ignores, or equal keys could land in different buckets.
// Alignment and the multi-line flag share one number: alignment 1 with the flag set gives 3,
// without it 2.
std::size_t StageRenderer::TextHash::operator()(const TextKeyView& k) const {
  std::size_t h = std::hash<std::string_view>{}(k.text);
  for (std::size_t part : {std::hash<std::string_view>{}(k.font), static_cast<std::size_t>(k.points),
                           static_cast<std::size_t>(k.wrap), static_cast<std::size_t>(k.align * 2 + k.lines)})
    h ^= part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

// The numbers are compared before the strings, so most differences are found without reading the
// text.
bool StageRenderer::TextEqual::operator()(const TextKeyView& a, const TextKeyView& b) const {
  return a.points == b.points && a.wrap == b.wrap && a.align == b.align && a.lines == b.lines && a.text == b.text &&
         a.font == b.font;
}

// Touching an edge is not enough: with a clip from 0 to 640, a rectangle starting at 640 or ending
// at 0 is left out.
bool StageRenderer::onScreen(const SDL_FRect& r) const {
  return r.x < clip_.x + clip_.w && r.x + r.w > clip_.x && r.y < clip_.y + clip_.h && r.y + r.h > clip_.y;
}

void StageRenderer::draw(Engine& engine, const Viewport& view) {
  view_ = view;
  ++drawCount_;
  Color bg = engine.shown().background();
  // Opaque always: a window cannot show through, and screenshots should not either.
  SDL_SetRenderDrawColor(renderer_, channel(bg.r), channel(bg.g), channel(bg.b), 255);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderClear(renderer_);

  // Nothing outside the visible content area may paint over the letterbox bars.
  Box area = engine.guest() ? engine.shownArea() : Box{0, 0, view.content.width, view.content.height};
  SDL_Rect clip{static_cast<int>(std::lround(view.offsetX + area.minX * view.scale)),
                static_cast<int>(std::lround(view.offsetY + area.minY * view.scale)),
                static_cast<int>(std::lround(area.width() * view.scale)),
                static_cast<int>(std::lround(area.height() * view.scale))};
  SDL_RenderSetClipRect(renderer_, &clip);
  // The culling test uses the same rounded rectangle as SDL's clip, so the two agree on what is
  // outside.
  clip_ = {static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
           static_cast<float>(clip.h)};
  drawObject(engine.shown().stage().root(), engine.shownPlacement(), 1);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // Runs after the walk, when the texts used in this draw already carry its number.
  evictTexts();
}

void StageRenderer::drawObject(const DisplayObject& o, const Placement& parent, float parentAlpha) {
  if (!o.visible) return;
  // Opacity multiplies down the tree: a child at 0.5 in a group at 0.5 is drawn at 0.25.
  float alpha = parentAlpha * o.alpha;
  // For a group this skips all its children too.
  if (alpha < unseenAlpha) return;
  Placement p = parent.then(o);
  switch (o.kind()) {
    case DisplayObject::Kind::Group:
      for (auto& c : static_cast<const Group&>(o).children()) drawObject(*c, p, alpha);
      break;
    case DisplayObject::Kind::Rect:
      drawRect(static_cast<const Rect&>(o), p, alpha);
      break;
    case DisplayObject::Kind::Image: {
      // A picture is decoded when it is first seen, not before.
      auto& image = static_cast<const Image&>(o);
      Shown shown;
      if (seen(o, p, image.width, image.height, alpha, shown))
        drawTexture(o, picture(image.file).texture, shown, alpha);
      break;
    }
    case DisplayObject::Kind::Sprite: {
      auto& sprite = static_cast<const Sprite&>(o);
      Shown shown;
      if (!seen(o, p, sprite.frameWidth, sprite.frameHeight, alpha, shown)) break;
      const Sheet& frames = sheet(sprite.file, sprite.frames);
      // Frames are numbered from 1, so frame 1 is index 0. A number outside the sheet draws
      // nothing, which also covers a sheet that failed to load and has no frames.
      int n = sprite.frame() - 1;
      if (n >= 0 && n < static_cast<int>(frames.frames.size()))
        drawTexture(o, frames.frames[static_cast<std::size_t>(n)], shown, alpha);
      break;
    }
    case DisplayObject::Kind::Text:
      drawText(static_cast<const Text&>(o), p, alpha);
      break;
  }
}

// Maps two opposite corners in the object's own units to a rectangle of pixels. SDL needs a
// positive size, so a negative scale is turned into a flip. With offset 10, tx 100, sx -2 and view
// scale 1.5, x from -5 to 5 lands on 175 and 145, which gives x 145, width 30 and a horizontal
// flip.
SDL_FRect StageRenderer::pixelRect(const Placement& p, float x0, float y0, float x1, float y1,
                                   SDL_RendererFlip& flip) const {
  auto px = [&](float x) { return static_cast<float>(view_.offsetX + (p.tx + p.sx * x) * view_.scale); };
  auto py = [&](float y) { return static_cast<float>(view_.offsetY + (p.ty + p.sy * y) * view_.scale); };
  float a = px(x0), b = px(x1), c = py(y0), d = py(y1);
  int f = SDL_FLIP_NONE;
  if (p.sx < 0) f |= SDL_FLIP_HORIZONTAL;
  if (p.sy < 0) f |= SDL_FLIP_VERTICAL;
  flip = static_cast<SDL_RendererFlip>(f);
  return {std::min(a, b), std::min(c, d), std::abs(b - a), std::abs(d - c)};
}

void StageRenderer::drawRect(const Rect& r, const Placement& p, float alpha) {
  SDL_RendererFlip flip;
  SDL_FRect dest = pixelRect(p, -r.width / 2, -r.height / 2, r.width / 2, r.height / 2, flip);
  if (dest.w <= 0 || dest.h <= 0 || !onScreen(dest)) return;
  Color c{r.fill.r * r.tint.r, r.fill.g * r.tint.g, r.fill.b * r.tint.b, r.fill.a * r.tint.a * alpha};
  // drawObject tested the opacity without the fill and tint, so the product is tested again here.
  if (c.a < unseenAlpha) return;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
  SDL_RenderFillRectF(renderer_, &dest);
}

const StageRenderer::Picture& StageRenderer::picture(const std::string& file) {
  // The folder is searched once per picture and resolution, not at every frame.
  auto& cache = pictures_[resolution()];
  auto it = cache.find(file);
  if (it != cache.end()) return it->second;
  std::string path = picturePath(backend_.assetsDir(), file, view_.scale);
  Picture p;
  // A failed load is cached with a null texture, so the disk is not tried again at every frame;
  // drawTexture skips it.
  p.texture = IMG_LoadTexture(renderer_, path.c_str());
  if (p.texture) {
    prepare(p.texture);
  } else {
    backend_.warnings().once("picture:" + path, "cannot load picture " + path + " (" + IMG_GetError() + ")");
  }
  return cache.emplace(file, p).first->second;
}

const StageRenderer::Sheet& StageRenderer::sheet(const std::string& file, int frames) {
  // Guards the division of the sheet's height below against zero.
  frames = std::max(1, frames);
  auto& cache = sheets_[resolution()];
  auto it = cache.find(file);
  // Compares the number of frames asked for, not the number made, so a sheet that failed or came
  // out short is not loaded again at every draw.
  if (it != cache.end() && it->second.count == frames) return it->second;
  if (it != cache.end()) {
    // The same sheet cut another way: rare, so it simply replaces the old cut.
    for (SDL_Texture* t : it->second.frames) SDL_DestroyTexture(t);
    cache.erase(it);
  }
  Sheet sheet;
  sheet.count = frames;
  std::string path = picturePath(backend_.assetsDir(), file, view_.scale);
  SDL_Surface* whole = IMG_Load(path.c_str());
  if (!whole) {
    backend_.warnings().once("picture:" + path, "cannot load picture " + path + " (" + IMG_GetError() + ")");
  } else {
    // One texture per frame: filtering a frame cut from a shared texture would blend in a line of
    // its neighbour at the edges.
    SDL_SetSurfaceBlendMode(whole, SDL_BLENDMODE_NONE);
    // Frames are stacked from top to bottom. The division drops a remainder: 100 rows in 3 frames
    // give 33 each and leave the last row unused. With more frames than rows the height is 0 and
    // no frame is made.
    int height = whole->h / frames;
    for (int i = 0; i < frames && height > 0; ++i) {
      SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, whole->w, height, 32, SDL_PIXELFORMAT_RGBA32);
      SDL_Texture* texture = nullptr;
      if (frame) {
        SDL_Rect source{0, i * height, whole->w, height};
        // With blending off on the source, its alpha is copied as it is instead of being mixed
        // into the blank frame.
        SDL_BlitSurface(whole, &source, frame, nullptr);
        texture = SDL_CreateTextureFromSurface(renderer_, frame);
        SDL_FreeSurface(frame);
      }
      // Stopping, rather than skipping one frame, keeps each index in step with its frame number.
      if (!texture) break;
      prepare(texture);
      sheet.frames.push_back(texture);
    }
    SDL_FreeSurface(whole);
  }
  return cache.emplace(file, std::move(sheet)).first->second;
}

// Settles the target rectangle and flip before any texture is asked for, so an object that is off
// screen, has no area or is tinted almost transparent does not cause its file to be loaded.
bool StageRenderer::seen(const DisplayObject& o, const Placement& p, float width, float height, float alpha,
                         Shown& shown) const {
  shown.dest = pixelRect(p, -width / 2, -height / 2, width / 2, height / 2, shown.flip);
  return shown.dest.w > 0 && shown.dest.h > 0 && onScreen(shown.dest) && o.tint.a * alpha >= unseenAlpha;
}

void StageRenderer::drawTexture(const DisplayObject& o, SDL_Texture* texture, const Shown& shown, float alpha) {
  if (!texture) return;
  modulate(texture, o.tint, alpha);
  SDL_RenderCopyExF(renderer_, texture, nullptr, &shown.dest, 0, nullptr, shown.flip);
}

// Colour is not part of the key: the text is rendered white and tinted when drawn, so a fade or a
// colour change reuses the texture. The result is null when rendering fails; nothing is cached
// then, and the next draw tries again.
const StageRenderer::TextTexture* StageRenderer::textTexture(const Text& t) {
  const TextStyle& style = t.style();
  // Rendered at the pixel size it is shown at, so text stays crisp at any scale.
  int points = pointSizeFor(style.size, view_.scale);
  bool lines = multiLine(t.text(), style);
  // In pixels, like the point size: a wrap of 200 at scale 1.5 is 300. A single line uses 0, so
  // its wrap width does not split the cache.
  int wrap = lines ? static_cast<int>(std::lround(style.wrapWidth * view_.scale)) : 0;
  TextKeyView key(style.font, t.text(), points, wrap, static_cast<int>(style.align), lines);
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TTF_Font* font = backend_.fonts().get(style.font, points);
    SDL_Surface* surface = renderWhite(font, t.text(), lines, wrap, style.align);
    if (!surface) return nullptr;
    TextTexture tt;
    tt.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    tt.width = surface->w, tt.height = surface->h;
    SDL_FreeSurface(surface);
    if (!tt.texture) return nullptr;
    prepare(tt.texture);
    // The stored key needs the same values as the one used for the search, or the entry would not
    // be found next time.
    it = texts_.emplace(TextKey{style.font, t.text(), points, wrap, static_cast<int>(style.align), lines}, tt).first;
  }
  // Stamped on a hit as well as on a new entry; this is what keeps a text in use from being
  // evicted.
  it->second.lastUsed = drawCount_;
  return &it->second;
}

void StageRenderer::drawText(const Text& t, const Placement& p, float alpha) {
  // The texture comes before the on-screen test, unlike for pictures, because the test needs its
  // size. A text outside the clip therefore still counts as used.
  const TextTexture* tt = textTexture(t);
  if (!tt) return;
  // The texture is in device pixels; its size in content units follows from the scale.
  float w = static_cast<float>(tt->width) / view_.scale, h = static_cast<float>(tt->height) / view_.scale;
  Size block = t.size();
  // A multi-line block is as wide as its wrap; the rendered lines sit in it by the alignment.
  float x0 = -w / 2;
  if (multiLine(t.text(), t.style()) && block.width > w) {
    if (t.style().align == TextStyle::Align::Left) x0 = -block.width / 2;
    if (t.style().align == TextStyle::Align::Right) x0 = block.width / 2 - w;
  }
  SDL_RendererFlip flip;
  SDL_FRect dest = pixelRect(p, x0, -h / 2, x0 + w, h / 2, flip);
  if (dest.w <= 0 || dest.h <= 0 || !onScreen(dest)) return;
  Color c{t.color.r * t.tint.r, t.color.g * t.tint.g, t.color.b * t.tint.b, t.color.a * t.tint.a};
  modulate(tt->texture, c, alpha);
  SDL_RenderCopyExF(renderer_, tt->texture, nullptr, &dest, 0, nullptr, flip);
}

// Age is counted in draws, not in time. Without this, a text that keeps changing, such as a
// running score, would leave a texture behind for each value it has shown.
void StageRenderer::evictTexts() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (drawCount_ - it->second.lastUsed > textLifetime) {
      SDL_DestroyTexture(it->second.texture);
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::sdl
