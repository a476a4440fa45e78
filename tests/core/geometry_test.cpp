/*
 * Checks the window layout arithmetic, in twips at 15 to the pixel: stretching the bars, centring
 * the form on a screen, and switching to compact mode and back. The functions change a
 * MainGeometry or Rect in place. Entering compact mode returns a SavedLayout that must be handed
 * back on leaving, so the tests call them in that order.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

namespace zolvue::core {

// googletest finds this through the namespace of Rect, so it stays outside the unnamed namespace
// below; failures then show readable numbers.
void PrintTo(const Rect& r, std::ostream* out) { *out << r.left << ", " << r.top << " " << r.width << " x " << r.height; }

namespace {

// Screens in twips: 1024 * 15 = 15360 and 768 * 15 = 11520.
constexpr Rect k1024x768{0, 0, 15360, 11520};
constexpr Rect k800x600{0, 0, 12000, 9000};

// The starting state for the mode tests: the design sizes with the bars and browser already
// widened to the form.
MainGeometry Loaded() {
  auto g = DesignGeometry();
  StretchToFormWidth(g);
  return g;
}

TEST(Geometry, StretchWidensBarsAndBrowserToTheForm) {
  const auto g = Loaded();
  for (const float width : {g.titleBar.width, g.browserArea.width, g.browserWidth, g.titleBackgroundWidth, g.bottomBarWidth, g.categoryBarWidth}) {
    EXPECT_EQ(width, 15165);
  }
  EXPECT_EQ(g.overlay.width, 15200) << "the overlay keeps its design width";
}

TEST(Geometry, CenterOnScreenRoundsHalvesToEvenThenTruncatesTowardZero) {
  const struct {
    float screenWidth, screenHeight, formWidth, formHeight;
    float left, top;
  } cases[] = {
      {15360, 11520, 15165, 9975, 97, 772},  // 195 \ 2, 1545 \ 2
      {15360, 11520, 11265, 8400, 2047, 1560},
      {12000, 9000, 15165, 9975, -1582, -487},  // -3165 halves to -1582, not -1583
      {102.5f, 103.5f, 100, 100, 1, 2},         // 2.5 rounds to 2 and 3.5 to 4
      {100, 100, 100, 100, 0, 0},
      {99, 98.5f, 100, 100, 0, -1},  // -1 \ 2 is 0; -1.5 rounds to -2, halved -1
  };
  for (const auto& c : cases) {
    // The odd starting position shows that the old place has no influence on the result.
    Rect form{123, 456, c.formWidth, c.formHeight};
    CenterOnScreen(form, {c.screenWidth, c.screenHeight});
    EXPECT_EQ(form, (Rect{c.left, c.top, c.formWidth, c.formHeight})) << c.screenWidth << " x " << c.screenHeight;
  }
}

TEST(Geometry, PlaceOnScreenCentresOnTheUsableAreaAndKeepsTheTitleBarOnIt) {
  const struct {
    const char* name;
    Rect usable;
    float formWidth, formHeight;
    float left, top;
  } cases[] = {
      {"1024 x 768", {0, 0, 15360, 11520}, 15165, 9975, 97, 772},
      {"a panel at the top", {0, 480, 15360, 11040}, 15165, 9975, 97, 1012},
      {"the second of two screens, side by side", {15360, 0, 28800, 16200}, 11265, 8400, 24127, 3900},
      {"a screen above the first", {-4800, -11520, 15360, 11520}, 15165, 9975, -4703, -10748},
      // 1366 x 768 at a scale of 1.25: 1093 x 614 logical pixels, a panel of 27 at the bottom.
      {"1366 x 768 at 1.25, too low", {0, 0, 16395, 8805}, 15165, 9975, 615, 0},
      {"too low under a top panel", {0, 405, 16395, 8805}, 15165, 9975, 615, 405},
      {"too low on a second screen", {16395, 0, 16395, 8805}, 15165, 9975, 17010, 0},
      {"800 x 600, too wide and too low", {0, 0, 12000, 9000}, 15165, 9975, 0, 0},
      {"too wide and too low on a screen left of the first", {-12000, 300, 12000, 9000}, 15165, 9975, -12000, 300},
      {"exactly fits", {150, 150, 15165, 9975}, 15165, 9975, 150, 150},
  };
  for (const auto& c : cases) {
    Rect form{123, 456, c.formWidth, c.formHeight};
    PlaceOnScreen(form, c.usable);
    EXPECT_EQ(form, (Rect{c.left, c.top, c.formWidth, c.formHeight})) << c.name;
  }
}

TEST(Geometry, CompactModeIsCentredOnTheScreenTheWindowIsOn) {
  constexpr Rect kSecond{15360, 0, 28800, 16200};
  auto g = Loaded();
  PlaceOnScreen(g.form, kSecond);
  const auto saved = EnterCompactMode(g, kSecond);
  EXPECT_EQ(g.form, (Rect{24127, 3900, 11265, 8400}));
  LeaveCompactMode(g, saved, kSecond);
  EXPECT_EQ(g.form, (Rect{22177, 3112, 15165, 9975}));
}

TEST(Geometry, CompactModeShrinksToTheVideoAreaUnderTheToolbar) {
  auto g = Loaded();
  // A place that centring would not produce, so the checks below can tell whether it is kept.
  g.form.left = 500;
  g.form.top = 700;
  const auto normal = g;
  const auto saved = EnterCompactMode(g, k1024x768);

  // The form's 500 and 700 do not appear here: its size is saved, its position is not.
  EXPECT_EQ(saved, (SavedLayout{0, 1560, 15165, 9975, 0, 1560}));
  EXPECT_EQ(g.form, (Rect{2047, 1560, 11265, 8400}));
  EXPECT_EQ(g.browserArea, (Rect{0, 400, 15165, 8000}));
  EXPECT_EQ(g.overlay, (Rect{-1950, 400, 15200, 9000}));
  EXPECT_EQ(g.toolbar, (Rect{0, 0, 11265, 405}));
  EXPECT_EQ(g.toolbarBackgroundWidth, 11265);
  EXPECT_TRUE(g.toolbarVisible);
  EXPECT_EQ(g.browserWidth, normal.browserWidth) << "the browser keeps its width; its right part falls outside";
  EXPECT_EQ(g.titleBar, normal.titleBar);

  LeaveCompactMode(g, saved, k1024x768);
  auto expected = normal;
  // 97 and 772 are the centred place on this screen, not the 500 and 700 from before.
  expected.form.left = 97;
  expected.form.top = 772;
  expected.toolbar = g.toolbar;  // the toolbar keeps its compact place while hidden
  expected.toolbarBackgroundWidth = g.toolbarBackgroundWidth;
  EXPECT_EQ(g, expected) << "every saved value comes back and the window is centred again";
  EXPECT_FALSE(g.toolbarVisible);
}

TEST(Geometry, EachEntryOverwritesTheSavedLayout) {
  auto g = Loaded();
  auto saved = EnterCompactMode(g, k800x600);
  LeaveCompactMode(g, saved, k800x600);
  EXPECT_EQ(g.form, (Rect{0, 0, 15165, 9975})) << "too large for the screen: its title bar stays on it";
  // A width changed between two entries must be the one saved the second time, not the value from
  // the first entry.
  g.form.width = 15000;
  saved = EnterCompactMode(g, k800x600);
  EXPECT_EQ(saved.formWidth, 15000);
}

TEST(Geometry, TwipsToPixels) {
  const struct {
    float twips;
    int pixels;
  } cases[] = {{15165, 1011}, {1560, 104}, {-720, -48}, {255, 17}, {7005, 467}, {3550, 237}, {7.4f, 0}, {7.6f, 1}};
  for (const auto& c : cases) EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;
}

}  // namespace
}  // namespace zolvue::core
