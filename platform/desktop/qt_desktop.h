#pragma once

#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/desktop.h"

class QMenu;
class QWidget;

namespace zolvue::platform {

class SkinDrag;
class StatusNotifierHostWatch;
class StatusNotifierItem;

// The mouse message the main form expects for a tray activation (core/tray_message.h), or 0 for an
// activation it has no message for.
int TrayMouseMessage(QSystemTrayIcon::ActivationReason reason);

// A Qt file name as the operating system spells it, so non-ASCII folders survive the trip.
std::filesystem::path PathFromQString(const QString& name);

// The desktop services on Qt. Expects a QApplication whose quitOnLastWindowClosed is false (the
// app sets it): the program hides all its windows while it sits in the tray and ends only
// through QuitNow.
class QtDesktop final : public Desktop {
 public:
  // `siteRoot` is the service's address: the only site LaunchExternal opens.
  explicit QtDesktop(const QString& siteRoot);
  ~QtDesktop() override;

  QtDesktop(const QtDesktop&) = delete;
  QtDesktop& operator=(const QtDesktop&) = delete;

  void AddTrayIcon(QWidget* mainWindow, FormMouseMove onEvent, TrayMenu menu) override;
  bool HasTray() const override;
  void ShowTrayStatus(const QString& status) override;
  void ShowTrayMessage(const QString& title, const QString& text) override;
  void SetTaskbarCaption(QWidget* window, const QString& caption) override;
  void KeepOffTaskbar(QWidget& window, const QWidget* owner) override;
  void DragMove(QWidget* window) override;
  void LaunchExternal(const QString& address) override;
  void OpenOtherSite(const QString& address) override;
  void ShowNote(QWidget* parent, const QString& caption, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  core::ScreenSize ScreenSizeTwips() const override;
  core::Rect UsableAreaTwips(const QWidget* window) const override;
  std::filesystem::path ApplicationDirectory() const override;
  std::filesystem::path UserDataDirectory() const override;
  void QuitNow() override;

  // True from DragMove until the button comes up or the window manager takes the move over:
  // while the window is ours to move.
  bool IsMovingByHand() const;

 private:
  // Brings a main window hidden in the tray back, minimised, when no icon is left to bring it back.
  void KeepReachable();

  QUrl siteRoot_;
  bool trayAdded_ = false;
  std::vector<std::pair<QString, QString>> heldMessages_;  // title and text, until the icon is added
  QPointer<QSystemTrayIcon> tray_;
  std::unique_ptr<QMenu> trayMenu_;
  // Stands ready for a tray host that comes after Qt made an icon of the other kind.
  std::unique_ptr<StatusNotifierItem> laterHostItem_;
  // Where Qt made an item of its icon: whether the host shows it, as the watcher says. Qt itself
  // believes in the tray for as long as a watcher is there.
  std::unique_ptr<StatusNotifierHostWatch> qtItemWatch_;
  QPointer<QWidget> mainWindow_;
  bool quitting_ = false;
  std::unique_ptr<SkinDrag> drag_;
};

}  // namespace zolvue::platform
