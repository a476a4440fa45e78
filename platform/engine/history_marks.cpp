#include "platform/engine/history_marks.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>

namespace zolvue::platform {

PageHistoryMarks::PageHistoryMarks(QWebEnginePage& page) : page_(page) {
  // Every change of address may be a new history entry; whether the user asked for it decides
  // whether back stops there.
  connect(&page, &QWebEnginePage::urlChanged, this, &PageHistoryMarks::Observe);
  connect(&page, &QWebEnginePage::loadFinished, this, &PageHistoryMarks::Observe);
}

int PageHistoryMarks::BackTarget() const { return marks_.BackTarget(page_.history()->currentItemIndex()); }

void PageHistoryMarks::Observe() {
  const QWebEngineHistory* entries = page_.history();
  if (marks_.Observe(entries->currentItemIndex(), entries->count(), userActedSinceEntry_)) userActedSinceEntry_ = false;
}

}  // namespace zolvue::platform
