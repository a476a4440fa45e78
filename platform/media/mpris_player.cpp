/*
 * Puts the film of a MediaSession on the session bus as an MPRIS player. Two adaptors hang on the
 * MprisPlayer object: incoming calls and property reads go through them to the player and on to
 * its session. In the other direction, the session's Changed signal runs Update, which takes or
 * gives up the service name and announces what differs from the last announcement, while Seeked is
 * passed straight to the bus. The object path is registered from construction to destruction, the
 * name just while a film is active.
 */
#include "platform/media/mpris_player.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QStringList>

#include "platform/media/dbus_properties.h"
#include "platform/media/media_session.h"

namespace zolvue::platform {
namespace {

constexpr auto kObjectPath = "/org/mpris/MediaPlayer2";
constexpr auto kServiceName = "org.mpris.MediaPlayer2.zolvue";
// Must equal the D-Bus Interface class info of PlayerAdaptor, since change signals are sent under
// this name.
constexpr auto kPlayerInterface = "org.mpris.MediaPlayer2.Player";

class RootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ Nothing)
  Q_PROPERTY(QStringList SupportedMimeTypes READ Nothing)

 public:
  explicit RootAdaptor(MprisPlayer& player) : QDBusAbstractAdaptor(&player), player_(player) {}

  bool CanQuit() const { return false; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QGuiApplication::applicationDisplayName(); }
  QString DesktopEntry() const { return QGuiApplication::desktopFileName(); }
  // Backs both list properties, so clients see no URI scheme or MIME type on offer, in line with
  // the empty OpenUri.
  QStringList Nothing() const { return {}; }

 public slots:
  void Raise() { player_.Raise(); }
  // Leaving is the user's choice, through the program's own exit question.
  void Quit() {}

 private:
  MprisPlayer& player_;
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ One)
  Q_PROPERTY(double MinimumRate READ One)
  Q_PROPERTY(double MaximumRate READ One)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(bool CanGoNext READ No)
  Q_PROPERTY(bool CanGoPrevious READ No)
  Q_PROPERTY(bool CanPlay READ Active)
  Q_PROPERTY(bool CanPause READ Active)
  Q_PROPERTY(bool CanSeek READ Active)
  Q_PROPERTY(bool CanControl READ Yes)

 public:
  explicit PlayerAdaptor(MprisPlayer& player) : QDBusAbstractAdaptor(&player), player_(player) {}

  QString PlaybackStatus() const { return player_.Status(); }
  // Rate and both its limits read this, which tells clients that the speed is fixed at 1.0.
  double One() const { return 1.0; }
  QVariantMap Metadata() const { return player_.Metadata(); }
  qlonglong Position() const { return player_.Session().PositionUs(); }
  bool No() const { return false; }
  bool Yes() const { return true; }
  bool Active() const { return player_.Session().Active(); }

 public slots:
  void Play() { player_.Session().Play(); }
  void Pause() { player_.Session().Pause(); }
  void PlayPause() { player_.Session().PlayPause(); }
  void Stop() { player_.Session().Stop(); }
  void Seek(qlonglong offsetUs) { player_.Session().Seek(offsetUs); }
  // The position is absolute, in microseconds, unlike the offset Seek takes. With serial 4
  // showing, a request that still names /com/zolvue/Zolvue/film/3 fails the comparison.
  void SetPosition(const QDBusObjectPath& track, qlonglong positionUs) {
    // A position for a film no longer shown is dropped, as the desktop expects.
    if (track.path() == player_.Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path()) player_.Session().SetPosition(positionUs);
  }
  // Declared though empty: without these slots a caller would get an unknown-method error.
  void Next() {}
  void Previous() {}
  void OpenUri(const QString&) {}

 signals:
  void Seeked(qlonglong positionUs);

 private:
  MprisPlayer& player_;
};

}  // namespace

MprisPlayer::MprisPlayer(MediaSession& session, std::function<void()> raise)
    : session_(session), raise_(std::move(raise)), bus_(QDBusConnection::sessionBus()) {
  // Parented to this object, which deletes them. They are made before registerObject, whose
  // default options export an object's adaptors.
  new RootAdaptor(*this);
  auto* player = new PlayerAdaptor(*this);
  connect(&session_, &MediaSession::Seeked, player, &PlayerAdaptor::Seeked);
  connect(&session_, &MediaSession::Changed, this, &MprisPlayer::Update);
  if (bus_.isConnected()) bus_.registerObject(QString::fromLatin1(kObjectPath), this);
}

MprisPlayer::~MprisPlayer() {
  if (registered_) bus_.unregisterService(QString::fromLatin1(kServiceName));
  if (bus_.isConnected()) bus_.unregisterObject(QString::fromLatin1(kObjectPath));
}

QVariantMap MprisPlayer::Metadata() const {
  // MPRIS reserves this path for having no current track.
  if (!session_.Active()) return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"))}};
  const MediaSession::Film& film = session_.Current();
  QVariantMap metadata{
      {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/zolvue/Zolvue/film/%1").arg(film.serial)))},
      {QStringLiteral("xesam:title"), film.title},
  };
  // Missing details leave their key out, so a client does not show a length of zero or a blank
  // artist. MPRIS defines the artist as a list, hence the one-element QStringList.
  if (film.lengthUs > 0) metadata.insert(QStringLiteral("mpris:length"), film.lengthUs);
  if (!film.artist.isEmpty()) metadata.insert(QStringLiteral("xesam:artist"), QStringList{film.artist});
  if (!film.artUrl.isEmpty()) metadata.insert(QStringLiteral("mpris:artUrl"), film.artUrl);
  return metadata;
}

QString MprisPlayer::Status() const {
  switch (session_.PlaybackStatus()) {
    case MediaSession::Status::Playing:
      return QStringLiteral("Playing");
    case MediaSession::Status::Paused:
      return QStringLiteral("Paused");
    case MediaSession::Status::Stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

void MprisPlayer::Update() {
  if (!bus_.isConnected()) return;
  // On the bus only while there is a film to control, as a player that has nothing to play
  // would sit in the desktop's applet for the whole session.
  if (session_.Active() && !registered_) registered_ = bus_.registerService(QString::fromLatin1(kServiceName));
  // Clearing what was announced makes the next film go out in full, even if its values equal the
  // old ones.
  if (!session_.Active() && registered_) {
    bus_.unregisterService(QString::fromLatin1(kServiceName));
    registered_ = false;
    announced_.clear();
  }
  // Also reached when the name could not be taken; registered_ is then still false, so the next
  // Changed tries again.
  if (!registered_) return;
  QVariantMap now{{QStringLiteral("PlaybackStatus"), Status()}, {QStringLiteral("Metadata"), Metadata()}};
  QVariantMap changed;
  // A key not announced yet yields an invalid QVariant and counts as changed. Pausing a playing
  // film turns Playing into Paused with equal metadata, so PlaybackStatus goes out alone.
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (announced_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  announced_ = now;
  // Qt's adaptors do not send PropertiesChanged by themselves. Position is not among the values
  // compared; jumps reach clients through Seeked.
  if (!changed.isEmpty()) EmitPropertiesChanged(bus_, QString::fromLatin1(kObjectPath), QString::fromLatin1(kPlayerInterface), changed);
}

}  // namespace zolvue::platform

#include "mpris_player.moc"
