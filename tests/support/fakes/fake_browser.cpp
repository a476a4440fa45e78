/*
 * Gives the caller each fake browser, keeping a pointer for the test.
 */
#include "tests/support/fakes/fake_browser.h"

namespace zolvue::testing_support {

std::unique_ptr<platform::Browser> FakeBrowserFactory::CreateBrowser(QWidget*) {
  auto browser = std::make_unique<FakeBrowser>();
  // Not owning: it dangles once the caller destroys the browser.
  made.push_back(browser.get());
  return browser;
}

}  // namespace zolvue::testing_support
