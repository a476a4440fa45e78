#include "windows/program.h"

#include <QApplication>

#include "core/tip_flag.h"
#include "platform/desktop.h"
#include "windows/window_placement.h"

namespace zolvue::windows {

Program::Program(platform::Desktop& desktop, platform::BrowserFactory& browsers, core::PageTable pages, Options options)
    : pages_(std::move(pages)),
      flow_(core::ChooseTipDirectory(desktop.ApplicationDirectory(), desktop.UserDataDirectory()), [&desktop] { desktop.QuitNow(); }),
      main_([this, &desktop, &browsers] {
        auto main = std::make_unique<Form1>(flow_, desktop, browsers, pages_);
        main->SetOwner(splash_.get());
        return main;
      }),
      splash_(std::make_unique<Form2>(flow_, desktop, browsers, pages_, options.splash)),
      about_([this, &desktop] { return std::make_unique<Form3>(flow_, desktop, pages_, Main()); }),
      trayTip_([this, &desktop] { return OverMain(std::make_unique<Form4>(flow_, desktop)); }),
      trayMenu_([this, &desktop] { return OverMain(std::make_unique<Form5>(flow_, desktop, pages_)); }) {
  flow_.Attach({&main_, splash_.get(), &about_, &trayTip_, &trayMenu_});
}

Program::~Program() = default;

template <typename Window>
std::unique_ptr<Window> Program::OverMain(std::unique_ptr<Window> window) {
  window->SetOwner(&Main());
  return window;
}

void Program::Start(std::function<void()> behindSplash) {
  flow_.Start();
  // The main window, which the version page will likely open, is made once the splash is on the
  // screen, and its lobby loads meanwhile. The small windows wait until they are wanted: most runs
  // never show them, and their faces would only take memory. A splash the desktop does not draw
  // holds nothing up for longer than the engine takes to start.
  WhenOnScreen(*splash_, std::chrono::milliseconds(200), [this, behindSplash = std::move(behindSplash)] {
    if (behindSplash) behindSplash();
    Main().PreloadLobby();
  });
}

void Program::BringForward() {
  flow_.BringForward();
  // A question the program waits on (the exit question, the first-run note) stays in front.
  if (QWidget* box = QApplication::activeModalWidget()) ShowAndActivate(*box);
}

}  // namespace zolvue::windows
