#pragma once

#include <QObject>

namespace zolvue::platform {

class MediaSession;

// The keyboard's media keys pressed in any of the program's windows act on the film, as the
// desktop's media controls do: play (which most keyboards have as their one play/pause key) and
// play/pause toggle, pause pauses, stop stops. Without a film the key goes to the page as before.
class MediaKeys : public QObject {
  Q_OBJECT

 public:
  explicit MediaKeys(MediaSession& session);
  ~MediaKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MediaSession& session_;
};

}  // namespace zolvue::platform
