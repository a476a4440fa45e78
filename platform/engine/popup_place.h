#pragma once

#include <QRect>

class QWidget;

namespace zolvue::platform {

// Sizes and places a pop-up before it is shown: over `opener` (a window of ours; none: the
// primary screen), `cascade` steps on from the last one it opened, at the size the page asked
// for, wholly on the work area of the screen that holds the opener; once the window manager has
// framed it, it is fitted again with its frame.
void PlacePopup(QWidget& popup, const QWidget* opener, QRect requested, int cascade);

}  // namespace zolvue::platform
