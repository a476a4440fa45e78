#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QWebEnginePage;

namespace zolvue::platform {

// The film the user is watching, in whichever of our pages it plays, seen and driven from outside
// the page: the desktop's media controls and the keyboard's media keys both go through here. A
// script in the application's own script world, where the page's scripts cannot reach it, watches
// the page's media elements and reports over a web channel; commands go back the same way.
class MediaSession : public QObject {
  Q_OBJECT

 public:
  enum class Status { Playing, Paused, Stopped };

  struct Film {
    QString title;
    QString artist;
    QString artUrl;
    qint64 lengthUs = 0;  // 0 when the page does not know it (a live stream)
    quint64 serial = 0;   // new for every film, for the desktop's track id
  };

  using QObject::QObject;

  // Starts watching a page for films; the page may be deleted at any time.
  void Watch(QWebEnginePage& page);

  // A film has played in a page still showing it; commands act on it.
  bool Active() const { return page_ != nullptr; }
  Status PlaybackStatus() const { return status_; }
  const Film& Current() const { return film_; }
  // The film's clock now, moving on from the last report while it plays.
  qint64 PositionUs() const;

  void Play() { Command(QStringLiteral("play")); }
  void Pause() { Command(QStringLiteral("pause")); }
  void PlayPause() { Command(QStringLiteral("playpause")); }
  // Pauses the film and takes it back to its start.
  void Stop() { Command(QStringLiteral("stop")); }
  // Moves the film by offsetUs, forward or back, within the film.
  void Seek(qint64 offsetUs);
  void SetPosition(qint64 positionUs);

  // What a page's script reports about the film it shows, `document` naming the page's document.
  void Report(QWebEnginePage* page, const QString& document, const QString& event, bool playing, double position, double duration, const QString& title,
              const QString& artist, const QString& artUrl);

 signals:
  // Active() or anything about the film changed.
  void Changed();
  // The film jumped to another place (seeked), rather than moving on by itself.
  void Seeked(qint64 positionUs);

 private:
  void Command(const QString& name, double value = 0);
  void Forget(QWebEnginePage* page);
  // Forgets the film when its page shows another document now.
  void CheckDocument(QWebEnginePage& page);

  QWebEnginePage* page_ = nullptr;  // cleared when it goes
  QString document_;                // the document of page_ that plays the film
  Status status_ = Status::Stopped;
  Film film_;
  quint64 serials_ = 0;
  qint64 positionUs_ = 0;
  QElapsedTimer sincePosition_;
};

}  // namespace zolvue::platform
