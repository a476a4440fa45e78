#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <Qt>

namespace zolvue::platform {

// Hands a drag of a top-level window to the window manager's own move loop. `grabbedAt` is the
// pointer's place, in logical screen pixels, that the window's present place goes with: the move
// keeps that pair, so a window put under the pointer just before stays exactly under it.
// `button` is the button held, whose release ends the move. False where no window manager
// carries out moves, and the window is ours to move.
bool StartSystemMove(QWidget& window, QPoint grabbedAt, Qt::MouseButton button);

// Carries out a drag of a window by its skin. The window manager's move loop is asked for only
// once the pointer moves with the button held: handed over at the press itself, a quick click
// could come up before the window manager took the pointer, leaving its move running after the
// button (and the second click of a double-click would never reach the window). Where no window
// manager takes the move over, the window follows the pointer by itself until the button comes
// up. Works on cursor positions rather than event coordinates, so it does not matter which widget
// a move event was meant for or how often the filter sees it.
class SkinDrag final : public QObject {
 public:
  ~SkinDrag() override { Stop(); }

  // Follows the pointer from `window`'s press until the button comes up.
  void Start(QWidget* window);
  void Stop();
  bool IsActive() const { return filtering_ && window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  QPoint pressedAt_;
  QPoint offset_;
  bool byHand_ = false;
  bool filtering_ = false;
};

}  // namespace zolvue::platform
