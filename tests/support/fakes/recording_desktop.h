#pragma once

#include <QStringList>

#include "platform/desktop.h"

namespace zolvue::testing_support {

// Records every desktop service a window asks for; answers as the test sets.
class RecordingDesktop : public platform::Desktop {
 public:
  explicit RecordingDesktop(std::filesystem::path appDir = {}) : appDir_(std::move(appDir)) {}

  void AddTrayIcon(QWidget*, FormMouseMove onEvent, TrayMenu menu) override;
  bool HasTray() const override { return hasTray; }
  void ShowTrayStatus(const QString& status) override { calls.append(QStringLiteral("TrayStatus ") + status); }
  void ShowTrayMessage(const QString& title, const QString& text) override {
    calls.append(QStringLiteral("TrayMessage ") + title + QStringLiteral(": ") + text);
  }
  void SetTaskbarCaption(QWidget*, const QString& caption) override { calls.append(QStringLiteral("Caption ") + caption); }
  // The real request, so that tests on an X server see the small windows kept off the taskbar.
  void KeepOffTaskbar(QWidget& window, const QWidget* owner) override;
  void DragMove(QWidget*) override { calls.append(QStringLiteral("DragMove")); }
  void LaunchExternal(const QString& address) override { calls.append(QStringLiteral("Launch ") + address); }
  void OpenOtherSite(const QString& address) override { calls.append(QStringLiteral("Open ") + address); }
  void ShowNote(QWidget* parent, const QString& caption, const QString& text) override {
    calls.append(QStringLiteral("Note ") + text);
    noteParent = parent;
    noteCaption = caption;
    if (whileNoteShows) whileNoteShows();
  }
  bool AskYesNo(QWidget*, const QString& text) override;
  core::ScreenSize ScreenSizeTwips() const override { return screen; }
  // The whole of `screen` unless the test gives each window's usable area.
  core::Rect UsableAreaTwips(const QWidget* window) const override { return usableArea ? usableArea(window) : core::Rect{0, 0, screen.width, screen.height}; }
  std::filesystem::path ApplicationDirectory() const override { return appDir_; }
  std::filesystem::path UserDataDirectory() const override { return appDir_ / "user-data"; }
  void QuitNow() override { calls.append(QStringLiteral("QuitNow")); }

  // Sends a tray event the way the icon would.
  void TrayEvent(int mouseMessage) const;

  // data.dat in the application directory: its bytes ("(missing)" when there is none), or new ones.
  QByteArray TipFile() const;
  void WriteTipFile(const QByteArray& contents) const;

  QStringList calls;
  bool answerYes = true;
  core::ScreenSize screen{15360, 11520};
  FormMouseMove tray;
  TrayMenu trayMenu;  // the icon's own menu, as added
  bool hasTray = true;
  std::function<void()> whileNoteShows;  // runs while a note box would be up
  std::function<core::Rect(const QWidget*)> usableArea;
  QWidget* noteParent = nullptr;  // the last note's, and its caption
  QString noteCaption;

 private:
  std::filesystem::path appDir_;
};

}  // namespace zolvue::testing_support
