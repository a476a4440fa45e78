#pragma once

#include <QRect>

class QWidget;

namespace zolvue::platform {

// Sizes and places a pop-up before it is shown: over `opener` (a window of ours; none: the
// primary screen), `cascade` steps on from the last one it opened, at the size the page asked
// for, wholly on the screen that holds the opener.
void PlacePopup(QWidget& popup, const QWidget* opener, QRect requested, int cascade);

}  // namespace zolvue::platform
