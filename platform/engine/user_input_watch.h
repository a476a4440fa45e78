#pragma once

#include <QObject>

#include <functional>

#include "core/page_guard.h"

class QWebEnginePage;

namespace zolvue::platform {

// Tells of every press of a mouse button or key the user makes in a view of `page`, whichever
// view shows it (its own, or the full-screen window's). Only input that comes through the
// application reaches here; the events the engine makes up inside the page (a Tab as full screen
// starts and ends) never do.
class UserInputWatch : public QObject {
 public:
  using Input = core::UserActivation::Input;
  UserInputWatch(const QWebEnginePage& page, std::function<void(Input)> told);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QWebEnginePage& page_;
  std::function<void(Input)> told_;
};

}  // namespace zolvue::platform
