#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/geometry.h"

class QWidget;

namespace zolvue::platform {

// The desktop services the windows use, behind one interface so that tests can record them.
class Desktop {
 public:
  // Receives a tray event as the main window's form sees it: a mouse move whose x coordinate,
  // in twips, is the tray's mouse message times 15 (514 left release, 517 right release).
  using FormMouseMove = std::function<void(float xTwips)>;

  // An entry of the tray icon's own menu: its text and what choosing it does.
  struct TrayMenuEntry {
    QString text;
    std::function<void()> action;
  };
  using TrayMenu = std::vector<TrayMenuEntry>;

  virtual ~Desktop() = default;

  // Adds the notification-area icon with the window icon and the fixed tooltip. Called once; the
  // icon is never changed or removed, and its tooltip changes only while a download runs. `menu`
  // is offered as the icon's own menu only where the tray shows nothing else on a right click (a
  // StatusNotifierItem host); where the tray passes the click on, the form shows its skinned menu.
  virtual void AddTrayIcon(QWidget* mainWindow, FormMouseMove onEvent, TrayMenu menu) = 0;

  // Whether a notification area shows the icon now. Desktops without one are common, and one can
  // come or go while the program runs; the icon shows as soon as one is there.
  virtual bool HasTray() const = 0;

  // Work under way, told in the tray icon's tooltip after the program's name ("正在下载 name
  // 42%"); empty puts the fixed tooltip back. Nothing shows before the icon is added.
  virtual void ShowTrayStatus(const QString& status) = 0;
  // A short message from the tray icon (a balloon where the desktop has them), for news the
  // user need not answer, such as a download that ended. Without a tray it goes to the desktop's
  // notifications.
  virtual void ShowTrayMessage(const QString& title, const QString& text) = 0;

  // The caption the taskbar and task switcher show for a window without a title bar.
  virtual void SetTaskbarCaption(QWidget* window, const QString& caption) = 0;

  // Keeps a small window of the program off the taskbar and the pager, with its owner (the main
  // window, or none). Called before each show: a window manager drops the request while the
  // window is hidden.
  virtual void KeepOffTaskbar(QWidget& window, const QWidget* owner) = 0;

  // Called on a press of the window's skin: from the pointer's first move with the button held
  // until the button comes up, the window moves with the pointer, through the window manager's
  // move loop where there is one. A press released in place moves nothing.
  virtual void DragMove(QWidget* window) = 0;

  // Opens an address of the service's own site in the user's browser. Nothing else is ever
  // started.
  virtual void LaunchExternal(const QString& address) = 0;
  // Opens a page of another site, whose link the user clicked in one of the program's windows, in
  // the user's browser rather than under the program's skin: http or https with a host and no
  // user name or password. Nothing else is ever started.
  virtual void OpenOtherSite(const QString& address) = 0;

  // Modal boxes over `parent` (or the screen): a note with OK only, captioned as given, since a
  // window manager numbers windows of one program that share a caption ("Zolvue <2>"); a
  // question captioned "Zolvue" with Yes and No (true for Yes).
  virtual void ShowNote(QWidget* parent, const QString& caption, const QString& text) = 0;
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;

  virtual core::ScreenSize ScreenSizeTwips() const = 0;
  // The usable part (without the desktop's panels) of the screen that holds `window`, where it
  // lies among the screens, in twips. A window not on screen yet belongs to the screen with the
  // pointer, or else the primary one.
  virtual core::Rect UsableAreaTwips(const QWidget* window) const = 0;
  virtual std::filesystem::path ApplicationDirectory() const = 0;
  virtual std::filesystem::path UserDataDirectory() const = 0;

  // Ends the program at once: no window's close logic runs, but the event loop unwinds so the
  // browser engine can still write its profile.
  virtual void QuitNow() = 0;
};

}  // namespace zolvue::platform
