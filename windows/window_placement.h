#pragma once

#include "core/geometry.h"

#include <QRect>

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

}  // namespace zolvue::windows
