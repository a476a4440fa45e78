#pragma once

#include <QSignalSpy>
#include <QWidget>

#include <memory>

#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "tests/support/tools/wait.h"

namespace zolvue::testing_support {

// A window of 1000 × 700 filled by one browser on the engine its suite shares. The browser and
// any pop-up its pages opened go before the window.
class BrowserWindow {
 public:
  explicit BrowserWindow(platform::WebEngine& engine) : engine_(engine), browser(std::make_unique<platform::WebEngineBrowser>(engine.Pages(), &window)) {
    window.resize(1000, 700);
    browser->View()->setGeometry(0, 0, 1000, 700);
    window.show();
  }
  ~BrowserWindow() {
    for (auto* popup : engine_.Popups()) delete popup;
    browser.reset();
  }
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // Navigates and waits for the document to complete.
  bool Load(const QString& address) {
    QSignalSpy complete(browser.get(), &platform::Browser::DocumentComplete);
    browser->Navigate(address);
    return WaitUntil([&] { return complete.count() > 0; });
  }

 private:
  platform::WebEngine& engine_;

 public:
  QWidget window;
  std::unique_ptr<platform::WebEngineBrowser> browser;
};

}  // namespace zolvue::testing_support
