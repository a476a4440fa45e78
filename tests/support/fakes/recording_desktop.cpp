/*
 * Appends a text line to `calls` for each tray icon or question request, for tests to read back.
 * AddTrayIcon keeps the handler and menu it is given, and TrayEvent later feeds that handler. The
 * tip file methods work on data.dat under `appDir_`.
 */
#include "tests/support/fakes/recording_desktop.h"

#include "core/tray_message.h"
#include "platform/desktop/taskbar.h"

#include <QDir>
#include <QFile>

namespace zolvue::testing_support {

void RecordingDesktop::AddTrayIcon(QWidget*, FormMouseMove onEvent, TrayMenu menu) {
  calls.append(QStringLiteral("AddTrayIcon"));
  tray = std::move(onEvent);
  trayMenu = std::move(menu);
}

bool RecordingDesktop::AskYesNo(QWidget*, const QString& text) {
  calls.append(QStringLiteral("Ask ") + text);
  return answerYes;
}

void RecordingDesktop::TrayEvent(int mouseMessage) const {
  // Does nothing while `tray` holds no handler.
  if (tray) tray(core::TrayMessageTwips(mouseMessage));
}

namespace {

QString TipPath(const std::filesystem::path& dir) { return QDir(QString::fromStdString(dir.string())).filePath(QStringLiteral("data.dat")); }

}  // namespace

QByteArray RecordingDesktop::TipFile() const {
  QFile file(TipPath(appDir_));
  // An empty file gives an empty array, so "(missing)" tells the two apart.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void RecordingDesktop::WriteTipFile(const QByteArray& contents) const {
  QFile file(TipPath(appDir_));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(contents);
}

// Without `platform::` the name would find this method and recurse.
void RecordingDesktop::KeepOffTaskbar(QWidget& window, const QWidget* owner) { platform::KeepOffTaskbar(window, owner); }

}  // namespace zolvue::testing_support
