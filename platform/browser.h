#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace zolvue::platform {

// The browser control as the windows use it. Events arrive on the UI thread, always after the
// call that caused them has returned.
class Browser : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Loads the address into this browser, replacing the current page.
  virtual void Navigate(const QString& address) = 0;
  // One step through the history; false when there is nowhere to go.
  virtual bool GoBack() = 0;
  virtual bool GoForward() = 0;
  virtual void Refresh() = 0;
  virtual void Stop() = 0;

  // Nothing this browser's pages offer is saved: for a browser the user never sees, which cannot
  // have been asked for a file.
  virtual void RefuseDownloads() = 0;

  // The page's zoom: 1 shows it at its own size.
  virtual double ZoomFactor() const = 0;
  virtual void SetZoomFactor(double factor) = 0;

  // The control's width in twips; setting it resizes the control.
  virtual float Width() const = 0;
  virtual void SetWidth(float twips) = 0;

  // The start of the top-level document's root-element markup (its first kRootMarkupLength
  // characters, all of it when shorter) with upper-case tag names, as it stood at the last
  // DocumentComplete; empty when the load failed or the document has no root element.
  virtual std::optional<std::string> RootMarkup() const = 0;
  // Ample for reading how a page begins, and small whatever size the page is.
  static constexpr int kRootMarkupLength = 4096;
  // Where the document RootMarkup comes from, after any redirects; empty when there is none.
  virtual QString DocumentAddress() const = 0;
  // Whether the program's own page stands in for a page that could not be loaded (it tries
  // again by itself, on a schedule).
  virtual bool ShowsLoadFailure() const = 0;
  // The line naming the proxy when the last load failed because of the proxy the user set (代理服务器连接失败：127.0.0.1:1080);
  // empty otherwise.
  virtual QString ProxyFailure() const = 0;

  // The widget to place in a window; the window's layout owns its geometry. Null for a browser
  // no one sees.
  virtual QWidget* View() = 0;

  // Lets go of the page and what the engine keeps for it, once the load under way, if any, has
  // completed, DocumentComplete included; the page itself goes once none of its scripts can run
  // any more. From then on the browser loads nothing. A browser on screen keeps its page.
  virtual void Release() = 0;

 signals:
  // The top-level document finished loading (also after a failed load, with no markup).
  void DocumentComplete();
  void DownloadBegin();
  // Raised when a download ends, whether it succeeded, failed or was stopped.
  void DownloadComplete();
  // The process that drew the page ended abnormally (it crashed, was killed or ran out of
  // memory); the view stays blank until a page loads again. A load or a markup read it cut short
  // has already ended, with DownloadComplete and a DocumentComplete without markup. Not raised
  // when the browser itself ended a page that held up the user's choice, which loads at once.
  void RendererGone();
};

// Makes browser controls for the windows; tests hand the windows a recording factory.
class BrowserFactory {
 public:
  virtual ~BrowserFactory() = default;
  virtual std::unique_ptr<Browser> CreateBrowser(QWidget* parent) = 0;
  // A browser whose pages no one sees: they load, run and count themselves shown as in a window,
  // but nothing is drawn.
  virtual std::unique_ptr<Browser> CreateUnseenBrowser() = 0;
};

}  // namespace zolvue::platform
