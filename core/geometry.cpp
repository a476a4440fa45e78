/*
 * Computes the main window's normal and compact layouts on plain structs, leaving it to the caller
 * to apply them. Entering compact mode returns the values that leaving it needs, so the two calls
 * come in pairs. Both finish by placing the resized window on the usable area.
 */
#include "core/geometry.h"

#include <algorithm>
#include <cmath>

namespace zolvue::core {
namespace {

int CenteredOffset(float screenExtent, float windowExtent) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const auto free = static_cast<long>(std::nearbyint(screenExtent - windowExtent));
  // Integer division drops the half on either side of zero: 195 gives 97 and -195 gives -97.
  return static_cast<int>(free / 2);
}

}  // namespace

MainGeometry DesignGeometry() {
  MainGeometry g;
  g.form = {0, 0, 15165, 9975};
  g.overlay = {0, 1560, 15200, 9000};
  g.browserArea = {0, 1560, 15200, 8000};
  g.titleBar = {0, 0, 15195, 1215};
  g.toolbar = {-720, 1800, 11415, 405};
  g.toolbarVisible = false;
  g.browserWidth = 15195;
  g.titleBackgroundWidth = 15195;
  g.bottomBarWidth = 15180;
  g.categoryBarWidth = 14940;
  g.toolbarBackgroundWidth = 9855;
  return g;
}

void StretchToFormWidth(MainGeometry& g) {
  g.titleBar.width = g.form.width;
  g.browserArea.width = g.form.width;
  g.browserWidth = g.form.width;
  g.titleBackgroundWidth = g.form.width;
  g.bottomBarWidth = g.form.width;
  g.categoryBarWidth = g.form.width;
}

SavedLayout EnterCompactMode(MainGeometry& g, const Rect& usable) {
  // Must be taken before the writes below. Entering again while compact would save the compact
  // values and lose the normal ones.
  const SavedLayout saved{g.browserArea.left, g.browserArea.top, g.form.width, g.form.height, g.overlay.left, g.overlay.top};
  g.browserArea.left = 0;
  g.browserArea.top = kCompactToolbarHeight;
  // Derived from the browser area, not the form: a stretched width of 15165 gives 11265. The
  // toolbar widths below copy this result, so it has to be set first.
  g.form.width = g.browserArea.width - kCompactWidthRemoved;
  g.form.height = g.browserArea.height + kCompactToolbarHeight;
  g.overlay.left = kCompactOverlayShift;
  g.overlay.top = kCompactToolbarHeight;
  g.toolbar.top = 0;
  g.toolbar.left = 0;
  g.toolbar.width = g.form.width;
  g.toolbarBackgroundWidth = g.form.width;
  g.toolbarVisible = true;
  PlaceOnScreen(g.form, usable);
  return saved;
}

void LeaveCompactMode(MainGeometry& g, const SavedLayout& saved, const Rect& usable) {
  g.toolbarVisible = false;
  g.form.width = saved.formWidth;
  g.form.height = saved.formHeight;
  g.browserArea.left = saved.browserAreaLeft;
  g.browserArea.top = saved.browserAreaTop;
  g.overlay.left = saved.overlayLeft;
  g.overlay.top = saved.overlayTop;
  // The saved layout holds no form position, so the window is centred anew, after its size is
  // back.
  PlaceOnScreen(g.form, usable);
}

void CenterOnScreen(Rect& form, ScreenSize screen) {
  form.left = static_cast<float>(CenteredOffset(screen.width, form.width));
  form.top = static_cast<float>(CenteredOffset(screen.height, form.height));
}

void PlaceOnScreen(Rect& form, const Rect& usable) {
  CenterOnScreen(form, {usable.width, usable.height});
  // The centred offset is relative to the area, so it is clamped before the area's own start is
  // added. A window 15165 wide on an area 15000 wide gets -82, then 0, and starts at
  // `usable.left`.
  form.left = usable.left + std::max(form.left, 0.0f);
  form.top = usable.top + std::max(form.top, 0.0f);
}

int TwipsToPixels(float twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

}  // namespace zolvue::core
