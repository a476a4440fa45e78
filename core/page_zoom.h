#pragma once

namespace zolvue::core {

// Page zoom as a desktop browser steps it: Ctrl+plus and Ctrl+minus move to the next step,
// Ctrl+0 goes back to the page's own size.
inline constexpr double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
inline constexpr double kUnzoomed = 1.0;

// The next step up or down from any factor, even one between steps; past the ends, the end.
double ZoomedIn(double factor);
double ZoomedOut(double factor);

}  // namespace zolvue::core
