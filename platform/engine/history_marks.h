#pragma once

#include <QObject>

#include "core/page_guard.h"

class QWebEnginePage;

namespace zolvue::platform {

// Marks each of a page's history entries as one the user made or one the page made by itself
// (core::HistoryMarks), so that back passes over the page's own.
class PageHistoryMarks : public QObject {
 public:
  explicit PageHistoryMarks(QWebEnginePage& page);

  // The user did something in the page, or chose a page to load: the next entry is theirs.
  void UserActed() { userActedSinceEntry_ = true; }
  // The next change is a step through the history, no new entry.
  void Traversing() { marks_.Traversing(); }

  // The history entry back goes to, passing over those the page made by itself; -1: none.
  int BackTarget() const;

 private:
  void Observe();

  QWebEnginePage& page_;
  core::HistoryMarks marks_;
  bool userActedSinceEntry_ = true;
};

}  // namespace zolvue::platform
