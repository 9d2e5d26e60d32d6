/*
 * Chooses between cutting the content area to the page's shape and showing it whole.
 */
#include "engine/web/fit.h"

namespace engine::web {

Size pageContent(PixelSize page) {
  if (page.width <= 0 || page.height <= 0) return {designWidth, designHeight};
  // At a height of 1000, a width of 750 is still filled and 751 is not.
  if (static_cast<float>(page.width) > widestFilledPage * static_cast<float>(page.height))
    return {designWidth, designHeight};
  return visibleContent(page);
}

}  // namespace engine::web
