#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QWebEnginePage;

namespace zolvue::platform {

// Tells when the page has drawn a frame of what it shows now, and that frame is in its view: a
// window that covers the page while it loads uncovers it then, so the page it replaced never
// shows through for a frame. The renderer reports from the program's own script world once its
// frame is out; the view draws it a moment later. A page that draws nothing (a hidden one draws
// nothing) is given up on after a while.
class DrawnWatch : public QObject {
 public:
  explicit DrawnWatch(QWebEnginePage& page);

  // `then` runs once, when the page has drawn; a later call replaces a call still waiting.
  void WhenDrawn(std::function<void()> then);
  // Whether a console line is the renderer's report, which then goes no further.
  bool TakeReport(const QString& line);

  static constexpr int kGiveUpAfterMs = 500;
  // After the renderer's report, how long the view may take to draw the frame.
  static constexpr int kViewDrawsWithinMs = 100;

 private:
  void Reported();
  void Done();

  QWebEnginePage& page_;
  const QString report_;
  QTimer giveUp_;
  std::function<void()> then_;
  QMetaObject::Connection viewDrew_;
};

}  // namespace zolvue::platform
