#pragma once

#include <QObject>

class QWebEnginePage;

namespace zolvue::platform {

// The process that draws a page, as the program may end it: the engine names it, and it is ended
// only when it is one of this program's engine renderers, forked by one of the engine's own
// zygotes.
class RendererProcess : public QObject {
 public:
  explicit RendererProcess(QWebEnginePage& page);

  // Ends the page's renderer (the one the engine names now, else the last it named); false when
  // neither is a renderer of ours, and nothing was ended.
  bool End();

  // Whether the process the engine names as its renderer `pid` is one, of this program's engine.
  static bool IsOurRenderer(qint64 pid);

 private:
  QWebEnginePage& page_;
  qint64 lastPid_ = 0;
};

}  // namespace zolvue::platform
