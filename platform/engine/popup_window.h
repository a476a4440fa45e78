#pragma once

#include <QWidget>

#include "platform/page_revival.h"

class QWebEngineView;

namespace zolvue::platform {

class Profile;
class WebPage;

// A plain top-level browser window for pages that open new windows, sharing the main profile so
// that the user stays logged in.
class PopupWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PopupWindow(const Profile& profile);

  WebPage* Page() const { return page_; }
  QWebEngineView* View() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWebEngineView* view_;
  WebPage* page_;
  PageRevival revival_;
  bool closeAfterDialog_ = false;
};

}  // namespace zolvue::platform
