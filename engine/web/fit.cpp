#include "engine/web/fit.h"

namespace engine::web {

Size pageContent(sdl::PixelSize page) {
  if (page.width <= 0 || page.height <= 0) return {sdl::designWidth, sdl::designHeight};
  if (static_cast<float>(page.width) > widestFilledPage * static_cast<float>(page.height))
    return {sdl::designWidth, sdl::designHeight};
  return sdl::visibleContent(page);
}

}  // namespace engine::web
