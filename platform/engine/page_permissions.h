#pragma once

#include <QObject>

class QWebEnginePage;

namespace zolvue::platform {

// Refuses, without asking the user, whatever a page may ask of the user's machine: camera,
// microphone, screen, location, notifications, the clipboard, the user's files, storage quota,
// protocol handlers and credentials.
class PagePermissions : public QObject {
 public:
  explicit PagePermissions(QWebEnginePage& page);
};

}  // namespace zolvue::platform
