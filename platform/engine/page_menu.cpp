/*
 * Builds the right-click menu from a table that pairs engine actions with their words and a test.
 * On a right-click the handler set up by UseChinesePageMenu() calls PageMenu(), which runs the
 * tests in table order against the view's last request and adds the actions that pass. The tests
 * read nothing but that request, so the choice of entries depends on the spot clicked.
 */
#include "platform/engine/page_menu.h"

#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace zolvue::platform {
namespace {

using Request = QWebEngineContextMenuRequest;

bool Always(const Request&) { return true; }
bool OnLink(const Request& r) { return r.linkUrl().isValid(); }
bool Selected(const Request& r) { return !r.selectedText().isEmpty(); }
bool EditableOrSelected(const Request& r) { return r.isContentEditable() || Selected(r); }
bool CanCut(const Request& r) { return r.isContentEditable() && r.editFlags().testFlag(Request::CanCut); }
bool CanPaste(const Request& r) { return r.isContentEditable() && r.editFlags().testFlag(Request::CanPaste); }
bool OnImage(const Request& r) { return r.mediaType() == Request::MediaTypeImage && r.mediaUrl().isValid(); }
bool SavableImage(const Request& r) { return OnImage(r) && r.mediaFlags().testFlag(Request::MediaCanSave); }
bool SavableMedia(const Request& r) {
  const bool media = r.mediaType() == Request::MediaTypeVideo || r.mediaType() == Request::MediaTypeAudio;
  return media && r.mediaFlags().testFlag(Request::MediaCanSave) && r.mediaUrl().isValid();
}

struct Entry {
  QWebEnginePage::WebAction action;
  const char16_t* text;
  bool (*offered)(const Request&);
  bool groupStart = false;  // a line above it, when something comes before
};

// In the order of the menu. Each entry is one of the engine's own actions, so it does exactly
// what the engine would; only the words and the choice are ours.
const Entry kEntries[] = {
    {QWebEnginePage::Back, u"后退", Always},
    {QWebEnginePage::Forward, u"前进", Always},
    {QWebEnginePage::Reload, u"刷新", Always},
    {QWebEnginePage::Cut, u"剪切", CanCut, true},
    {QWebEnginePage::Copy, u"复制", Selected, true},
    {QWebEnginePage::Paste, u"粘贴", CanPaste},
    {QWebEnginePage::SelectAll, u"全选", EditableOrSelected},
    {QWebEnginePage::CopyLinkToClipboard, u"复制链接地址", OnLink, true},
    {QWebEnginePage::CopyImageToClipboard, u"复制图片", OnImage, true},
    {QWebEnginePage::CopyImageUrlToClipboard, u"复制图片地址", OnImage},
    {QWebEnginePage::DownloadImageToDisk, u"保存图片", SavableImage},
    {QWebEnginePage::DownloadMediaToDisk, u"保存视频", SavableMedia, true},
};

}  // namespace

QMenu* PageMenu(QWebEngineView* view) {
  auto* menu = new QMenu(view);
  const Request* request = view->lastContextMenuRequest();
  QWebEnginePage* page = view->page();
  // The caller gets an empty menu here, not null.
  if (!request || !page) return menu;
  for (const Entry& entry : kEntries) {
    if (!entry.offered(*request)) continue;
    // Selected plain text gives 后退, 前进, 刷新, a line, 复制, 全选: 剪切 is skipped along with its line, so
    // 复制 brings its own.
    if (entry.groupStart && !menu->isEmpty()) menu->addSeparator();
    // The action belongs to the page, so it outlives this menu and keeps the engine's enabled
    // state; the words set here stay on it.
    QAction* action = page->action(entry.action);
    action->setText(QString::fromUtf16(entry.text));
    menu->addAction(action);
  }
  return menu;
}

void UseChinesePageMenu(QWebEngineView* view) {
  // With this policy Qt emits the signal below instead of letting the view open its own menu.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view, [view](const QPoint& at) {
    QMenu* menu = PageMenu(view);
    // Each right-click builds a new menu; as children of the view they would otherwise pile up
    // until the view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view->mapToGlobal(at));
  });
}

}  // namespace zolvue::platform
