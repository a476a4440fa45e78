#include "core/popup_place.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zolvue::core {

void PrintTo(const PixelRect& r, std::ostream* out) { *out << r.width << "x" << r.height << "+" << r.x << "+" << r.y; }

namespace {

constexpr PixelRect kScreen{0, 0, 1280, 1024};
constexpr PixelRect kFallback{0, 0, 1024, 720};

TEST(PopupPlaceTest, OpensOverItsOpenerWhollyOnTheScreenAtTheSizeAskedForOrLess) {
  const struct {
    const char* name;
    PixelRect opener;
    PixelRect screen;
    PixelRect wanted;
    FrameMargins frame;
    int cascade;
    PixelRect place;
  } cases[] = {
      {"centred on its opener", {100, 100, 1000, 600}, kScreen, {0, 0, 400, 300}, {}, 0, {400, 250, 400, 300}},
      {"its own place is ignored", {100, 100, 1000, 600}, kScreen, {1900, 1900, 400, 300}, {}, 0, {400, 250, 400, 300}},
      {"no size asked: the fallback", {100, 100, 1000, 600}, kScreen, {0, 0, 0, 0}, {}, 0, {88, 40, 1024, 720}},
      {"the second one cascades", {100, 100, 1000, 600}, kScreen, {0, 0, 400, 300}, {}, 1, {432, 282, 400, 300}},
      {"opener near the bottom right: pulled in", {1000, 900, 1000, 600}, kScreen, {0, 0, 400, 300}, {}, 0, {880, 724, 400, 300}},
      {"opener off the top left: pulled in", {-600, -500, 1000, 600}, kScreen, {0, 0, 400, 300}, {}, 0, {0, 0, 400, 300}},
      {"larger than the screen: clipped", {100, 100, 1000, 600}, kScreen, {0, 0, 3000, 2000}, {}, 0, {0, 0, 1280, 1024}},
      {"the frame stays on screen too", {1000, 900, 1000, 600}, kScreen, {0, 0, 3000, 2000}, {2, 30, 2, 4}, 0, {2, 30, 1276, 990}},
      {"a second screen to the right", {1400, 100, 800, 600}, {1280, 0, 1920, 1080}, {0, 0, 400, 300}, {}, 0, {1600, 250, 400, 300}},
      {"many cascades still on screen", {100, 100, 1000, 600}, kScreen, {0, 0, 400, 300}, {}, 40, {880, 724, 400, 300}},
  };
  for (const auto& c : cases) EXPECT_EQ(PlacePopup(c.opener, c.screen, c.wanted, kFallback, c.frame, c.cascade), c.place) << c.name;
}

// Once the window manager has framed a window, the window and its frame are brought wholly into
// the work area, moved as little as may be.
TEST(PopupPlaceTest, AFramedWindowIsFittedIntoTheWorkArea) {
  constexpr PixelRect kWorkArea{0, 30, 1280, 994};  // a panel along the top
  constexpr FrameMargins kFrame{1, 22, 1, 4};
  const struct {
    const char* name;
    PixelRect place;
    PixelRect fitted;
  } cases[] = {
      {"already inside: left alone", {100, 200, 400, 300}, {100, 200, 400, 300}},
      {"title bar above the top", {100, 30, 400, 300}, {100, 52, 400, 300}},
      {"the whole work area asked: shrunk by the frame", {0, 30, 1280, 994}, {1, 52, 1278, 968}},
      {"larger than the screen", {-50, -50, 9999, 9999}, {1, 52, 1278, 968}},
      {"over the bottom right edge", {1000, 900, 400, 300}, {879, 720, 400, 300}},
  };
  for (const auto& c : cases) EXPECT_EQ(FitOnScreen(c.place, kWorkArea, kFrame), c.fitted) << c.name;
}

}  // namespace
}  // namespace zolvue::core
