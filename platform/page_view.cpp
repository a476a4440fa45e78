#include "platform/page_view.h"

#include "platform/page_menu.h"
#include "platform/unreachable_page.h"

namespace zolvue::platform {

void FitOutPageView(QWebEngineView* view, QWebEnginePage* page) {
  new UnreachablePage(view, page);  // owned by the view
  UseChinesePageMenu(view);
}

}  // namespace zolvue::platform
