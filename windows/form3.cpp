#include "windows/form3.h"

#include <QCloseEvent>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "core/page_table.h"
#include "platform/desktop.h"
#include "windows/form3_skin.h"
#include "windows/window_placement.h"

namespace zolvue::windows {
namespace {

// The two mascots stand in the panel's lower corners, this far in from its sides.
constexpr float kAddressMargin = 1200;

const FontSpec& AddressFont() { return std::ranges::find(kForm3Skin, form3::Label4, &ControlSpec::name)->font; }

}  // namespace

Form3::Form3(core::WindowFlow& flow, platform::Desktop& desktop, const core::PageTable& pages, QWidget& owner)
    : SkinnedWindow(Taskbar::Unlisted, kForm3Skin, desktop), flow_(flow), pages_(pages), owner_(owner) {
  SetOwner(&owner);
  resize(ToPixels({0, 0, kForm3DesignWidth, kForm3DesignHeight}).size());
  ShowAddress();

  skin_.OnClick(form3::Label4, [this] { desktop_.LaunchExternal(QString::fromStdString(pages_.HomePage())); });
  skin_.OnClick(form3::Label5, [this] { flow_.CloseAbout(); });
  skin_.OnKey(Qt::Key_Escape, [this] { flow_.CloseAbout(); });
}

void Form3::Load() {
  const core::Rect panel = skin_.Geometry(form3::Image1);
  SizeAndCentreOn(*this, panel.width, panel.height, owner_);
}

// The site root can be any host name, however long. The table centres every line on the panel,
// so the address is centred too, whatever its length, and shortened in the middle where it would
// reach the mascots.
void Form3::ShowAddress() {
  const float panel = skin_.Geometry(form3::Image1).width;
  const QFontMetrics metrics(FontFor(AddressFont()));
  const int room = core::TwipsToPixels(panel - 2 * kAddressMargin);
  skin_.SetText(form3::Label4, metrics.elidedText(QString::fromStdString(pages_.SiteRoot()), Qt::ElideMiddle, room));
  core::Rect place = skin_.Geometry(form3::Label4);
  place.left = std::floor((panel - place.width) / 2);
  skin_.SetGeometry(form3::Label4, place);
}

// A close from the window manager (Alt+F4) does what "确定" does.
void Form3::closeEvent(QCloseEvent* event) {
  event->ignore();
  flow_.CloseAbout();
}

}  // namespace zolvue::windows
