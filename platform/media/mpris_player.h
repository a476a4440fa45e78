#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace zolvue::platform {

class MediaSession;

// Zolvue's media player on the session bus (MPRIS), which the desktop's media applets and media
// keys drive: it is on the bus while a film is in a page, under the program's name and desktop
// entry, and acts on that film. Raise brings the program's main window forward, also from the
// tray. The engine's own player is switched off (WebEngine), so the desktop sees one.
class MprisPlayer : public QObject {
  Q_OBJECT

 public:
  MprisPlayer(MediaSession& session, std::function<void()> raise);
  ~MprisPlayer() override;

  MediaSession& Session() { return session_; }
  void Raise() { raise_(); }
  QVariantMap Metadata() const;
  QString Status() const;

 private:
  void Update();

  MediaSession& session_;
  std::function<void()> raise_;
  QDBusConnection bus_;
  bool registered_ = false;
  QVariantMap announced_;
};

}  // namespace zolvue::platform
