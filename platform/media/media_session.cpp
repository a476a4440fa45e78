#include "platform/media/media_session.h"

#include <QFile>
#include <QPointer>
#include <QVariant>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>
#include <cmath>

namespace zolvue::platform {
namespace {

constexpr auto kChannelObject = "zolvueMedia";

QString ReadResource(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What one page's script talks to: it names the page, so a report is never taken for another's.
class PageBridge : public QObject {
  Q_OBJECT

 public:
  PageBridge(MediaSession& session, QWebEnginePage& page) : QObject(&page), session_(session), page_(page) {}

  Q_INVOKABLE void Report(const QString& document, const QString& event, bool playing, double position, double duration, const QString& title,
                          const QString& artist, const QString& artUrl) {
    session_.Report(&page_, document, event, playing, position, duration, title, artist, artUrl);
  }

 private:
  MediaSession& session_;
  QWebEnginePage& page_;
};

qint64 Microseconds(double seconds) { return std::isfinite(seconds) ? static_cast<qint64>(std::llround(seconds * 1e6)) : 0; }

}  // namespace

void MediaSession::Watch(QWebEnginePage& page) {
  static const QString source =
      ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + u'\n' + ReadResource(QStringLiteral(":/scripts/media_watch.js"));
  auto* channel = new QWebChannel(&page);
  channel->registerObject(QString::fromLatin1(kChannelObject), new PageBridge(*this, page));
  page.setWebChannel(channel, QWebEngineScript::ApplicationWorld);

  QWebEngineScript script;
  script.setName(QStringLiteral("zolvue-media"));
  script.setSourceCode(source);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setRunsOnSubFrames(false);
  page.scripts().insert(script);

  // The film goes with the document that plays it, and with its renderer. A load that starts may
  // still become a download, or fail, and leave the document in place: only once a load has
  // committed (the address changes) or ended is it known whether the document went.
  connect(&page, &QWebEnginePage::urlChanged, this, [this, &page] { CheckDocument(page); });
  connect(&page, &QWebEnginePage::loadFinished, this, [this, &page] { CheckDocument(page); });
  connect(&page, &QWebEnginePage::renderProcessTerminated, this, [this, &page] { Forget(&page); });
  connect(&page, &QObject::destroyed, this, [this, &page] { Forget(&page); });
}

void MediaSession::Report(QWebEnginePage* page, const QString& document, const QString& event, bool playing, double position, double duration,
                          const QString& title, const QString& artist, const QString& artUrl) {
  const bool ours = page == page_ && document == document_;
  if (event == QLatin1String("emptied")) {
    if (ours) Forget(page);
    return;
  }
  if (!ours) {
    // A report from another document of the film's page: the film's document has gone.
    if (page == page_) Forget(page);
    // Only a film starting to play takes the controls over from another page.
    if (!playing) return;
    page_ = page;
    document_ = document;
    film_ = {};
    film_.serial = ++serials_;
  }
  positionUs_ = Microseconds(position);
  sincePosition_.start();
  status_ = playing ? Status::Playing : (positionUs_ == 0 && event != QLatin1String("ended") ? Status::Stopped : Status::Paused);
  film_.title = title;
  film_.artist = artist;
  film_.artUrl = artUrl;
  film_.lengthUs = Microseconds(duration);
  if (event == QLatin1String("seeked")) emit Seeked(positionUs_);
  emit Changed();
}

qint64 MediaSession::PositionUs() const {
  if (status_ != Status::Playing || !sincePosition_.isValid()) return positionUs_;
  const qint64 moved = positionUs_ + sincePosition_.nsecsElapsed() / 1000;
  return film_.lengthUs > 0 ? std::min(moved, film_.lengthUs) : moved;
}

void MediaSession::Seek(qint64 offsetUs) { Command(QStringLiteral("seek"), static_cast<double>(offsetUs) / 1e6); }
void MediaSession::SetPosition(qint64 positionUs) { Command(QStringLiteral("position"), static_cast<double>(positionUs) / 1e6); }

void MediaSession::Command(const QString& name, double value) {
  if (!page_) return;
  page_->runJavaScript(QStringLiteral("window.__zolvueMediaCommand && window.__zolvueMediaCommand('%1', %2)").arg(name).arg(value, 0, 'f', 6),
                       QWebEngineScript::ApplicationWorld);
}

void MediaSession::CheckDocument(QWebEnginePage& page) {
  if (&page != page_) return;
  const QString expected = document_;
  page.runJavaScript(QStringLiteral("window.__zolvueMediaDocument || ''"), QWebEngineScript::ApplicationWorld,
                     [self = QPointer<MediaSession>(this), watched = QPointer<QWebEnginePage>(&page), expected](const QVariant& shown) {
                       // The page may have gone meanwhile (and was forgotten then), or a newer film
                       // taken over, which this answer knows nothing of.
                       if (!self || !watched || watched != self->page_ || self->document_ != expected) return;
                       if (shown.toString() != expected) self->Forget(watched);
                     });
}

void MediaSession::Forget(QWebEnginePage* page) {
  if (page != page_ || !page) return;
  page_ = nullptr;
  document_.clear();
  status_ = Status::Stopped;
  film_ = {};
  positionUs_ = 0;
  emit Changed();
}

}  // namespace zolvue::platform

#include "media_session.moc"
