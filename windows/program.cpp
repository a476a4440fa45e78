#include "windows/program.h"

#include <QApplication>

#include "core/tip_flag.h"
#include "platform/desktop.h"
#include "windows/window_placement.h"

namespace zolvue::windows {

Program::Program(platform::Desktop& desktop, platform::BrowserFactory& browsers, core::PageTable pages, Options options)
    : pages_(std::move(pages)),
      flow_(core::ChooseTipDirectory(desktop.ApplicationDirectory(), desktop.UserDataDirectory()), [&desktop] { desktop.QuitNow(); }),
      main_(std::make_unique<Form1>(flow_, desktop, browsers, pages_)),
      splash_(std::make_unique<Form2>(flow_, desktop, browsers, pages_, options.splash)),
      about_(std::make_unique<Form3>(flow_, desktop, pages_, *main_)),
      trayTip_(std::make_unique<Form4>(flow_, desktop)),
      trayMenu_(std::make_unique<Form5>(flow_, desktop, pages_)) {
  flow_.Attach({main_.get(), splash_.get(), about_.get(), trayTip_.get(), trayMenu_.get()});
}

Program::~Program() = default;

void Program::BringForward() {
  flow_.BringForward();
  // A question the program waits on (the exit question, the first-run note) stays in front.
  if (QWidget* box = QApplication::activeModalWidget()) ShowAndActivate(*box);
}

}  // namespace zolvue::windows
