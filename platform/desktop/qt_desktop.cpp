#include "platform/desktop/qt_desktop.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "assets/pictures.h"
#include "core/geometry.h"
#include "core/program_name.h"
#include "core/tray_message.h"
#include "platform/desktop/desktop_bus.h"
#include "platform/desktop/status_notifier_host.h"
#include "platform/desktop/status_notifier_item.h"
#include "platform/desktop/taskbar.h"
#include "platform/desktop/window_move.h"
#include "platform/web_address.h"

namespace zolvue::platform {
namespace {

const QString kTrayTooltip = QStringLiteral(u"Zolvue-千万高清大片任您点");
const QString kTrayStatusPrefix = QStringLiteral("Zolvue - ");

struct BoxButton {
  QString label;
  QMessageBox::ButtonRole role;
};

// Runs the program's modal box: captioned as given, no icon, the text shown as written. The first
// button is the default; Escape and the close button choose buttons[escape]. Returns the index of
// the button chosen, or -1 when the box went away without a choice (the program quitting under it).
int RunBox(QWidget* parent, const QString& caption, const QString& text, std::initializer_list<BoxButton> buttons, int escape) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(caption);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setWindowModality(Qt::ApplicationModal);
  std::vector<QPushButton*> added;
  for (const BoxButton& b : buttons) added.push_back(box.addButton(b.label, b.role));
  box.setDefaultButton(added.front());
  box.setEscapeButton(added.at(static_cast<std::size_t>(escape)));
  box.exec();
  const auto chosen = std::find(added.begin(), added.end(), box.clickedButton());
  return chosen == added.end() ? -1 : static_cast<int>(chosen - added.begin());
}

}  // namespace

int TrayMouseMessage(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return core::kTrayLeftButtonUp;
    case QSystemTrayIcon::Context:
      return core::kTrayRightButtonUp;
    case QSystemTrayIcon::DoubleClick:
      return core::kTrayLeftDoubleClick;
    case QSystemTrayIcon::MiddleClick:
      return core::kTrayMiddleButtonUp;
    case QSystemTrayIcon::Unknown:
      break;
  }
  return 0;
}

std::filesystem::path PathFromQString(const QString& name) {
  // The same bytes Qt itself hands the system when it opens this name.
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QtDesktop::QtDesktop(const QString& siteRoot) : siteRoot_(siteRoot), drag_(std::make_unique<SkinDrag>()) {}

QtDesktop::~QtDesktop() {
  // Without a main window to own it, the icon is ours.
  if (tray_ && !tray_->parent()) delete tray_.data();
}

void QtDesktop::AddTrayIcon(QWidget* mainWindow, FormMouseMove onEvent, TrayMenu menu) {
  if (trayAdded_) return;
  trayAdded_ = true;
  mainWindow_ = mainWindow;
  // Qt makes a StatusNotifierItem of its icon only where a host is there now, and never looks
  // again; without one, an item of our own waits for a host to come.
  const bool hostNow = StatusNotifierHostRegistered();
  if (!hostNow) laterHostItem_ = std::make_unique<StatusNotifierItem>(zolvue::assets::WindowIcon(), kTrayTooltip, onEvent, menu);
  tray_ = new QSystemTrayIcon(zolvue::assets::WindowIcon(), mainWindow);
  tray_->setToolTip(kTrayTooltip);
  // The main form reads tray events as mouse moves whose x coordinate, in twips, carries the
  // mouse message.
  QObject::connect(tray_.data(), &QSystemTrayIcon::activated, tray_.data(), [onEvent = std::move(onEvent)](QSystemTrayIcon::ActivationReason reason) {
    const int message = TrayMouseMessage(reason);
    if (message == 0 || !onEvent) return;
    onEvent(core::TrayMessageTwips(message));
  });
  // The form shows its own menu on the right-button message. A StatusNotifierItem host may show
  // only the item's own menu, so there the entries are exported as well; an XEmbed tray icon
  // would pop a context menu up over the form's, so there is none.
  if (hostNow && !menu.empty()) {
    trayMenu_ = std::make_unique<QMenu>();
    for (TrayMenuEntry& entry : menu) QObject::connect(trayMenu_->addAction(entry.text), &QAction::triggered, tray_.data(), std::move(entry.action));
    tray_->setContextMenu(trayMenu_.get());
  }
  // One icon only: where a panel that comes later offers both, its host takes the item and the
  // XEmbed icon stays out (KDE would show that one again, through its XEmbed proxy).
  if (laterHostItem_)
    QObject::connect(laterHostItem_.get(), &StatusNotifierItem::HostChanged, tray_.data(), [this](bool hosted) {
      if (tray_) tray_->setVisible(!hosted);
      if (!hosted) KeepReachable();
    });
  if (hostNow) {
    qtItemWatch_ = std::make_unique<StatusNotifierHostWatch>();
    QObject::connect(qtItemWatch_.get(), &StatusNotifierHostWatch::ListedChanged, tray_.data(), [this](bool listed) {
      if (!listed) KeepReachable();
    });
  }
  tray_->show();
  for (const auto& [title, text] : std::exchange(heldMessages_, {})) ShowTrayMessage(title, text);
}

bool QtDesktop::HasTray() const {
  if (qtItemWatch_) return qtItemWatch_->Listed();
  return QSystemTrayIcon::isSystemTrayAvailable() || (laterHostItem_ && laterHostItem_->IsRegistered());
}

// A window hidden with no icon to bring it back would be lost until the program is started again:
// it goes to the taskbar instead, minimised, as where there is no tray. A window never shown yet is
// left alone.
void QtDesktop::KeepReachable() {
  if (quitting_ || !mainWindow_ || HasTray()) return;
  if (mainWindow_->isHidden() && mainWindow_->testAttribute(Qt::WA_WState_ExplicitShowHide)) mainWindow_->showMinimized();
}

void QtDesktop::ShowTrayStatus(const QString& status) {
  const QString toolTip = status.isEmpty() ? kTrayTooltip : kTrayStatusPrefix + status;
  if (tray_) tray_->setToolTip(toolTip);
  if (laterHostItem_) laterHostItem_->SetToolTip(toolTip);
}

void QtDesktop::ShowTrayMessage(const QString& title, const QString& text) {
  // A message from before the icon (a file the first page offered while the splash was up)
  // waits for it, where it would have come.
  if (!trayAdded_) {
    heldMessages_.emplace_back(title, text);
    return;
  }
  // Through the notification service wherever there is one, so every message looks the same: Qt's
  // own item would send it with a generic icon and no desktop entry, and turn the tray icon into
  // an "i" for a while. Only an XEmbed tray without a notification service gets Qt's balloon.
  if (tray_ && tray_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable() && !NotificationServiceAvailable()) {
    tray_->showMessage(title, text, QSystemTrayIcon::Information);
  } else {
    SendDesktopNotification(title, text);
  }
}

void QtDesktop::KeepOffTaskbar(QWidget& window, const QWidget* owner) { platform::KeepOffTaskbar(window, owner); }

void QtDesktop::SetTaskbarCaption(QWidget* window, const QString& caption) {
  if (window) window->setWindowTitle(caption);
}

void QtDesktop::DragMove(QWidget* window) {
  if (!window) return;
  QWidget* topLevel = window->window();
  QWindow* handle = topLevel->windowHandle();
  if (!handle) return;
  drag_->Start(topLevel);
}

bool QtDesktop::IsMovingByHand() const { return drag_->IsActive(); }

void QtDesktop::LaunchExternal(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  if (!IsSiteAddress(url, siteRoot_)) {
    // Only where it pointed: its path, query or user part could carry someone's secrets.
    qWarning("zolvue: not opening an address off the site in the browser (%s://%s)", qUtf8Printable(url.scheme()),
             qUtf8Printable(url.host(QUrl::FullyEncoded)));
    return;
  }
  QDesktopServices::openUrl(url);
}

void QtDesktop::OpenOtherSite(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  // A user part may stand for a host to the eye ("https://www.zolvue.com@elsewhere/"), and a
  // browser handed anything but a web address would pass it on to some other program.
  if (!IsWebAddress(url) || !url.userInfo().isEmpty()) {
    qWarning("zolvue: not opening this address in the browser (%s://%s)", qUtf8Printable(url.scheme()), qUtf8Printable(url.host(QUrl::FullyEncoded)));
    return;
  }
  QDesktopServices::openUrl(url);
}

void QtDesktop::ShowNote(QWidget* parent, const QString& caption, const QString& text) {
  RunBox(parent, caption, text, {{QStringLiteral(u"确定"), QMessageBox::AcceptRole}}, 0);
}

bool QtDesktop::AskYesNo(QWidget* parent, const QString& text) {
  constexpr int kNo = 1;
  const int chosen = RunBox(parent, QString::fromLatin1(core::kProgramName), text,
                            {{QStringLiteral(u"是(&Y)"), QMessageBox::YesRole}, {QStringLiteral(u"否(&N)"), QMessageBox::NoRole}}, kNo);
  return chosen != kNo;
}

core::ScreenSize QtDesktop::ScreenSizeTwips() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect geometry = screen->geometry();
  return {static_cast<float>(geometry.width()) * core::kTwipsPerPixel, static_cast<float>(geometry.height()) * core::kTwipsPerPixel};
}

core::Rect QtDesktop::UsableAreaTwips(const QWidget* window) const {
  const QScreen* screen = nullptr;
  // Qt's own idea of a shown window's screen can lag a move; where its middle is decides.
  if (window && window->isVisible()) {
    screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen) screen = window->screen();
  }
  if (!screen) screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect usable = screen->availableGeometry();
  constexpr float k = core::kTwipsPerPixel;
  return {static_cast<float>(usable.left()) * k, static_cast<float>(usable.top()) * k, static_cast<float>(usable.width()) * k,
          static_cast<float>(usable.height()) * k};
}

std::filesystem::path QtDesktop::ApplicationDirectory() const { return PathFromQString(QCoreApplication::applicationDirPath()); }

std::filesystem::path QtDesktop::UserDataDirectory() const { return PathFromQString(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)); }

void QtDesktop::QuitNow() {
  quitting_ = true;
  drag_->Stop();
  if (tray_) tray_->hide();
  laterHostItem_.reset();
  qtItemWatch_.reset();

  // hide(), unlike close(), runs no window's close logic; the windows themselves stay alive for
  // main to destroy in order once exec returns.
  QList<QPointer<QWidget>> visible;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) visible.append(widget);
  }
  for (const QPointer<QWidget>& widget : std::as_const(visible)) {
    if (widget) widget->hide();
  }

  // exit() ends every running loop, a message box's included. Before the main loop has started
  // it would be forgotten, so it waits for that loop instead.
  if (QThread::currentThread()->loopLevel() > 0) {
    QCoreApplication::exit(0);
  } else {
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
}

}  // namespace zolvue::platform
