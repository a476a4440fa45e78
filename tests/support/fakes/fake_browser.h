#pragma once

#include <QStringList>

#include <vector>

#include "platform/browser.h"

namespace zolvue::testing_support {

// A browser that records what the window asks of it; the test decides when a page completes.
class FakeBrowser : public platform::Browser {
  Q_OBJECT

 public:
  void Navigate(const QString& address) override {
    calls.append(QStringLiteral("Navigate ") + address);
    navigated = address;
  }
  bool GoBack() override {
    calls.append(QStringLiteral("GoBack"));
    return false;
  }
  bool GoForward() override {
    calls.append(QStringLiteral("GoForward"));
    return false;
  }
  void Refresh() override { calls.append(QStringLiteral("Refresh")); }
  void Stop() override { calls.append(QStringLiteral("Stop")); }
  void RefuseDownloads() override { downloadsRefused = true; }
  double ZoomFactor() const override { return zoom; }
  void SetZoomFactor(double factor) override {
    zoom = factor;
    calls.append(QStringLiteral("Zoom %1").arg(factor));
  }
  float Width() const override { return width; }
  void SetWidth(float twips) override { width = twips; }
  std::optional<std::string> RootMarkup() const override { return markup; }
  QString DocumentAddress() const override { return documentAddress; }
  bool ShowsLoadFailure() const override { return showsLoadFailure; }
  QString ProxyFailure() const override { return proxyFailure; }
  QWidget* View() override { return nullptr; }
  void Release() override { calls.append(QStringLiteral("Release")); }

  // Finishes a load the way the engine does: the download ends, then the document completes,
  // at the address last navigated to unless a redirect took it elsewhere.
  void Complete(std::optional<std::string> rootMarkup, std::optional<QString> redirectedTo = std::nullopt) {
    markup = std::move(rootMarkup);
    documentAddress = redirectedTo.value_or(navigated);
    emit DownloadComplete();
    emit DocumentComplete();
  }

  // The renderer dies; the engine has ended any load it cut short.
  void KillRenderer() { emit RendererGone(); }

  QStringList calls;
  QString navigated;
  std::optional<std::string> markup;
  QString documentAddress;
  bool showsLoadFailure = false;
  QString proxyFailure;
  bool downloadsRefused = false;
  float width = 0;
  double zoom = 1;
};

class FakeBrowserFactory : public platform::BrowserFactory {
 public:
  std::unique_ptr<platform::Browser> CreateBrowser(QWidget*) override;
  std::unique_ptr<platform::Browser> CreateUnseenBrowser() override { return CreateBrowser(nullptr); }
  // Every browser made, in order of creation; they live as long as their window.
  std::vector<FakeBrowser*> made;
};

}  // namespace zolvue::testing_support
