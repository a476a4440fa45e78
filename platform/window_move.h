#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

namespace zolvue::platform {

// Hands a drag of a top-level window to the window manager's own move loop. `grabbedAt` is the
// pointer's place, in logical screen pixels, that the window's present place goes with: the move
// keeps that pair, so a window put under the pointer just before stays exactly under it.
// `button` is the button held, whose release ends the move. False where no window manager
// carries out moves, and the window is ours to move.
bool StartSystemMove(QWidget& window, QPoint grabbedAt, Qt::MouseButton button);

}  // namespace zolvue::platform
