/*
 * Fits out a view once: a second call would add another UnreachablePage and a second menu per
 * right-click.
 */
#include "platform/engine/page_view.h"

#include "platform/engine/page_menu.h"
#include "platform/engine/unreachable_page.h"

namespace zolvue::platform {

void FitOutPageView(QWebEngineView* view, QWebEnginePage* page) {
  new UnreachablePage(view, page);  // owned by the view
  UseChinesePageMenu(view);
}

}  // namespace zolvue::platform
