#pragma once

#include <QUrl>
#include <QWebEngineView>

#include <optional>

#include "platform/browser.h"

namespace zolvue::platform {

class Profile;
class WebPage;

// The browser control on Qt WebEngine: a page in a view, or a page alone for a browser no one sees.
class WebEngineBrowser : public Browser {
  Q_OBJECT

 public:
  // Without a parent, the page has no view. Such a browser made before the engine has started
  // makes its page as the engine starts, and keeps till then the address it is to load and the
  // refusal of downloads; anything else asked of it that needs the page starts the engine at
  // once, so that calls keep their order.
  WebEngineBrowser(const Profile& profile, QWidget* parent);
  ~WebEngineBrowser() override;

  void Navigate(const QString& address) override;
  bool GoBack() override;
  bool GoForward() override;
  void Refresh() override;
  void Stop() override;
  void RefuseDownloads() override;
  double ZoomFactor() const override;
  void SetZoomFactor(double factor) override;
  float Width() const override { return width_; }
  void SetWidth(float twips) override;
  std::optional<std::string> RootMarkup() const override { return markup_; }
  QString DocumentAddress() const override { return address_; }
  bool ShowsLoadFailure() const override;
  QString ProxyFailure() const override { return proxyFailure_; }
  QWidget* View() override { return view_; }
  void Release() override;

  // Null until the engine has started, for a browser that waits on it, and once released.
  WebPage* Page() const { return page_; }

 private:
  void MakePage();
  void StartPendingLoad();
  void OnLoadStarted();
  void OnLoadFinished(bool ok);
  void FinishLoad(bool ok);
  void OnRendererTerminated(QWebEnginePage::RenderProcessTerminationStatus status);
  void CompleteDocument();
  // The engine's white under a document that paints no background of its own, else the skin's black.
  void FitBackground();
  void ShowNotAnswering(bool show);

  const Profile& profile_;
  QWebEngineView* view_;
  WebPage* page_ = nullptr;
  bool waiting_ = false;  // for the engine's start, to make the page
  bool downloadsRefused_ = false;
  float width_ = 0;
  std::optional<QUrl> pendingLoad_;
  std::optional<std::string> markup_;
  QString address_;
  QString proxyFailure_;
  // Counts loads, so a markup read that returns after the next load has started is dropped.
  quint64 loadGeneration_ = 0;
  bool loading_ = false;         // between loadStarted and loadFinished
  bool documentOwed_ = false;    // from loadStarted until DocumentComplete goes out
  bool deadLoadFinish_ = false;  // the load a dead renderer cut short still has its loadFinished to come
  bool loadEndedEarly_ = false;  // the window was told the load ended when the page stopped answering
  bool asked_ = false;           // from Navigate until loadStarted
  bool releaseWhenDone_ = false;
};

}  // namespace zolvue::platform
