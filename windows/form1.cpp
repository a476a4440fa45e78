#include "windows/form1.h"

#include "core/geometry.h"
#include "core/page_table.h"
#include "platform/browser.h"
#include "platform/desktop.h"
#include "windows/window_placement.h"

namespace zolvue::windows {
namespace {

constexpr ControlSpec kForm1Skin[] = {
    {.name = "WebBrowser1", .kind = Kind::Browser, .left = 0, .top = 0, .width = 15165, .height = 9975},
};

}  // namespace

Form1::Form1(core::WindowFlow& flow, platform::Desktop& desktop, platform::BrowserFactory& browsers, const core::PageTable& pages)
    : QWidget(nullptr, Qt::Window), flow_(flow), desktop_(desktop), pages_(pages), skin_(this, kForm1Skin, &browsers) {
  setStyleSheet(QStringLiteral("background: black;"));
  // Tray events arrive as mouse moves of the form itself, their message in the x coordinate.
  skin_.On(kFormSurface, Event::MouseMove, [this](const MouseArgs& args) { flow_.MainFormMouseMove(args.x); });
}

void Form1::Load() {
  skin_.BrowserControl("WebBrowser1").Navigate(QString::fromStdString(pages_.Lobby()));
  const auto design = core::DesignGeometry();
  SizeAndCentre(*this, design.form.width, design.form.height, desktop_.ScreenSizeTwips());
  desktop_.SetTaskbarCaption(this, QStringLiteral("Zolvue"));
  desktop_.AddTrayIcon(this, [this](float x) { skin_.Raise(kFormSurface, Event::MouseMove, MouseArgs{.x = x}); });
}

void Form1::Show() { ShowAndActivate(*this); }

void Form1::Hide() { hide(); }

}  // namespace zolvue::windows
