#pragma once

class QMenu;
class QWebEngineView;

namespace zolvue::platform {

// Gives the view's pages a right-click menu of their own, in Chinese, with only what works
// here: history and reload, the editing entries the spot allows, a link's address, and saving
// a picture or video where the page lets it be saved (into the download folder, as any file).
// The engine's "view source" and "save page" are not offered.
void UseChinesePageMenu(QWebEngineView* view);

// The menu the view would show for the spot last right-clicked; the caller owns it.
QMenu* PageMenu(QWebEngineView* view);

}  // namespace zolvue::platform
