#pragma once

#include "core/geometry.h"

#include <QRect>

#include <chrono>
#include <functional>

class QWidget;

namespace zolvue::windows {

// A place in twips as whole pixels, at 15 twips per pixel.
QRect ToPixels(const core::Rect& twips);

// Gives a window its size in twips and centres it on a screen's usable area (its title bar on it
// where the window is larger).
void SizeAndCentre(QWidget& window, float widthTwips, float heightTwips, const core::Rect& usable);

// Gives a window its size in twips and centres it on another window, its owner.
void SizeAndCentreOn(QWidget& window, float widthTwips, float heightTwips, const QWidget& owner);

// Makes a window visible, in front and active.
void ShowAndActivate(QWidget& window);

// Minimises a window, however it was last restored.
void Minimize(QWidget& window);

// Runs `then` once, from the event loop, when the window just shown has first been exposed and
// drawn, so that what is painted has gone out to the window system; or after `longest`, for a
// window the window system does not expose (covered, on another workspace) and so never draws.
void WhenOnScreen(QWidget& window, std::chrono::milliseconds longest, std::function<void()> then);

}  // namespace zolvue::windows
