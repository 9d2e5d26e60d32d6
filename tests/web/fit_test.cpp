// Which part of the content area a web page shows, for the pages of phones, tablets and
// computers.

#include "engine/web/fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::PixelSize;
using engine::web::pageContent;

TEST(PageContent, PhonesAndTabletsAreFilledAndComputerWindowsShowTheWholeArea) {
  struct Case {
    PixelSize page;  // CSS pixels
    float w, h;
  };
  const Case cases[] = {
      {{390, 844}, 444, 960},   // a tall phone: cut at the right
      {{360, 640}, 540, 960},   // 9:16
      {{320, 480}, 640, 960},   // the content area's own shape
      {{768, 1024}, 640, 853},  // a tablet, 3:4, the widest page that is filled: cut at the bottom
      {{769, 1024}, 640, 960},  // any wider shows it all, between bars
      {{1280, 720}, 640, 960},  // a computer's window
      {{844, 390}, 640, 960},   // a phone on its side
      {{0, 0}, 640, 960},       // not laid out yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page.width) + "x" + std::to_string(c.page.height));
    engine::Size s = pageContent(c.page);
    EXPECT_FLOAT_EQ(s.width, c.w);
    EXPECT_FLOAT_EQ(s.height, c.h);
  }
}

}  // namespace
