#pragma once

class QWebEnginePage;
class QWebEngineView;

namespace zolvue::platform {

// What every view of ours adds to the engine's: Zolvue's own page when a page cannot be loaded,
// and the page's Chinese menu. `page` is the one the view shows.
void FitOutPageView(QWebEngineView* view, QWebEnginePage* page);

}  // namespace zolvue::platform
