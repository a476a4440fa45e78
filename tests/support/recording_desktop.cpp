/*
 * Logs tray and question requests in `calls`, and replays mouse messages to the handler
 * AddTrayIcon stored.
 */
#include "tests/support/recording_desktop.h"

namespace zolvue::testing_support {

void RecordingDesktop::AddTrayIcon(QWidget*, FormMouseMove onEvent) {
  calls.append(QStringLiteral("AddTrayIcon"));
  tray = std::move(onEvent);
}

bool RecordingDesktop::AskYesNo(QWidget*, const QString& text) {
  calls.append(QStringLiteral("Ask ") + text);
  return answerYes;
}

void RecordingDesktop::TrayEvent(int mouseMessage) const {
  // A message of 512 reaches the handler as 7680.
  if (tray) tray(static_cast<float>(mouseMessage) * 15.0f);
}

}  // namespace zolvue::testing_support
