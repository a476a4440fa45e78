#include "windows/program.h"

#include "core/tip_flag.h"
#include "platform/desktop.h"

namespace zolvue::windows {

// Stands in for a window not built yet; nothing can reach it before the tray icon exists.
class Program::PendingWindow : public core::FlowWindow {
 public:
  void Load() override {}
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool IsVisible() const override { return visible_; }

 private:
  bool visible_ = false;
};

Program::Program(platform::Desktop& desktop, platform::BrowserFactory& browsers, core::PageTable pages, Options options)
    : pages_(std::move(pages)),
      flow_(core::ChooseTipDirectory(desktop.ApplicationDirectory(), desktop.UserDataDirectory()), [&desktop] { desktop.QuitNow(); }),
      main_(std::make_unique<Form1>(flow_, desktop, browsers, pages_)),
      splash_(std::make_unique<Form2>(flow_, desktop, browsers, pages_, options.splash)),
      about_(std::make_unique<PendingWindow>()),
      trayTip_(std::make_unique<PendingWindow>()),
      trayMenu_(std::make_unique<PendingWindow>()) {
  flow_.Attach({main_.get(), splash_.get(), about_.get(), trayTip_.get(), trayMenu_.get()});
}

Program::~Program() = default;

}  // namespace zolvue::windows
