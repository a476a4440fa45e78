#include "platform/engine/unreachable_page.h"

#include <QEvent>
#include <QLabel>
#include <QNetworkInformation>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "assets/pictures.h"
#include "core/load_failure.h"
#include "core/program_name.h"
#include "platform/engine/desktop_proxy.h"
#include "platform/engine/page_script.h"

namespace zolvue::platform {
namespace {

// The skin's colours: its dark title bar, its orange highlight.
constexpr QColor kBackground(0x0E, 0x11, 0x18);
constexpr QColor kWords(0xFF, 0xFF, 0xFF);
constexpr QColor kAddress(0x9A, 0xA0, 0xAA);
constexpr QColor kAccent(0xFF, 0x8A, 0x1F);

}  // namespace

std::optional<core::LoadFailure> LoadFailureOf(const QWebEngineLoadingInfo& info) {
  core::FailureSource source = core::FailureSource::Other;
  switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
      source = core::FailureSource::Connection;
      break;
    case QWebEngineLoadingInfo::DnsErrorDomain:
      source = core::FailureSource::NameLookup;
      break;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
      source = core::FailureSource::Certificate;
      break;
    default:
      break;
  }
  return core::ClassifyLoadFailure(source, info.errorCode(), ProxyNameFor(info.url()).has_value());
}

QString FailureLine(core::LoadFailure failure, const QUrl& url) {
  const std::string line = core::FailureLine(failure, core::IsProxyFailure(failure) ? ProxyNameFor(url).value_or("") : "");
  return QString::fromStdString(line);
}

namespace {

// The network coming back is worth a try at once; where the system cannot tell (no network
// manager), the back-off alone brings the page back.
QNetworkInformation* NetworkWatch() {
  static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  return loaded ? QNetworkInformation::instance() : nullptr;
}

UnreachablePage::Timing& CurrentTiming() {
  static UnreachablePage::Timing timing = UnreachablePage::DefaultTiming();
  return timing;
}

QLabel* Words(QWidget* parent, const QColor& colour, int points, bool bold) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPointSize(points);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

UnreachablePage::UnreachablePage(QWebEngineView* view, QWebEnginePage* page)
    : QWidget(view), view_(view), page_(page), retry_([this] { Retry(); }, CurrentTiming().retries) {
  setObjectName(QStringLiteral("UnreachablePage"));
  setAutoFillBackground(true);
  QPalette dark = palette();
  dark.setColor(QPalette::Window, kBackground);
  setPalette(dark);

  auto* brand = new QLabel(this);
  brand->setPixmap(assets::Picture("logo", devicePixelRatioF()));
  brand->setAlignment(Qt::AlignCenter);
  brand->setAccessibleName(QString::fromLatin1(core::kProgramName));
  sentence_ = Words(this, kWords, 18, true);
  sentence_->setObjectName(QStringLiteral("sentence"));
  address_ = Words(this, kAddress, 10, false);
  address_->setObjectName(QStringLiteral("address"));
  address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  retryButton_ = new QPushButton(QStringLiteral(u"重试"), this);
  retryButton_->setObjectName(QStringLiteral("retry"));
  retryButton_->setCursor(assets::HandCursor());
  retryButton_->setMinimumSize(120, 36);
  retryButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px; font-size: 12pt; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(kAccent.name(), kAccent.lighter(115).name()));
  connect(retryButton_, &QPushButton::clicked, this, &UnreachablePage::Retry);

  auto* layout = new QVBoxLayout(this);
  layout->addStretch(2);
  layout->addWidget(brand);
  layout->addSpacing(24);
  layout->addWidget(sentence_);
  layout->addSpacing(8);
  layout->addWidget(address_);
  layout->addSpacing(24);
  layout->addWidget(retryButton_, 0, Qt::AlignHCenter);
  layout->addStretch(3);
  hide();

  // The engine's own page would show through from under this one for a moment, in English.
  page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  connect(page, &QWebEnginePage::loadingChanged, this, &UnreachablePage::OnLoading);
  loadLimit_.setSingleShot(true);
  loadLimit_.setInterval(CurrentTiming().loadLimit);
  connect(&loadLimit_, &QTimer::timeout, this, &UnreachablePage::OnTimeLimit);
  connect(page, &QWebEnginePage::loadProgress, this, &UnreachablePage::OnProgress);
  // A certificate the engine does not trust is refused outright; the user gets this page.
  connect(page, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) { error.rejectCertificate(); });
  view->installEventFilter(this);
}

UnreachablePage::Timing UnreachablePage::DefaultTiming() { return {core::kLoadTimeLimit, core::kLoadRetryPolicy}; }

void UnreachablePage::SetTiming(const Timing& timing) { CurrentTiming() = timing; }

QString UnreachablePage::Sentence() const { return sentence_->text(); }

void UnreachablePage::Retry() {
  if (page_ && wanted_.isValid()) page_->load(wanted_);
}

void UnreachablePage::OnLoading(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      wanted_ = info.url();
      retry_.Cancel();  // this load is the try
      loadLimit_.start();
      // Still the page being left: its film or music stops before the overlay hides it.
      if (page_) page_->runJavaScript(PageScript("pause_media"), QWebEngineScript::ApplicationWorld);
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      loadLimit_.stop();
      retry_.Recovered();
      hide();
      return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      loadLimit_.stop();
      KeepTrying();
      ResumeIfStillShown();
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      break;
  }
  loadLimit_.stop();
  const auto failure = LoadFailureOf(info);
  if (!failure) {
    KeepTrying();
    return ResumeIfStillShown();
  }
  // A choice made while a try was under way takes its place without a start of its own: the
  // address that failed is the one chosen last.
  wanted_ = info.url();
  ShowFailure(*failure);
}

// A load that moves on is no silent server: a slow answer gets all the time it takes.
void UnreachablePage::OnProgress() {
  if (loadLimit_.isActive()) loadLimit_.start();
}

// The server has said nothing for the whole limit: the load is given up, and tried again later.
void UnreachablePage::OnTimeLimit() {
  ShowFailure(core::LoadFailure::TimedOut);
  // The stop this brings ends the load as interrupted; the retry is already due.
  if (page_) page_->triggerAction(QWebEnginePage::Stop);
}

void UnreachablePage::ShowFailure(core::LoadFailure failure) {
  sentence_->setText(FailureLine(failure, wanted_));
  address_->setText(wanted_.toDisplayString());
  Cover();
  retry_.LoadFailed();
}

// A load that ended without a page of its own (it became a download, or was stopped) left the page
// as it was: what the load's start paused plays on, unless this page now covers it.
void UnreachablePage::ResumeIfStillShown() {
  if (page_ && !isVisible()) page_->runJavaScript(PageScript("resume_media"), QWebEngineScript::ApplicationWorld);
}

void UnreachablePage::KeepTrying() {
  if (isVisible() && !retry_.Pending()) retry_.LoadFailed();
}

void UnreachablePage::Cover() {
  // Asked only once a page has failed, so that a start with the service up never waits on it.
  if (!watchingNetwork_) {
    watchingNetwork_ = true;
    if (auto* network = NetworkWatch()) {
      connect(network, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability reachability) {
        if (isVisible() && reachability == QNetworkInformation::Reachability::Online) Retry();
      });
    }
  }
  setGeometry(view_->rect());
  show();
  // The engine may have put a fresh drawing surface over everything meanwhile.
  raise();
}

bool UnreachablePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Resize) setGeometry(view_->rect());
  if (watched == view_ && event->type() == QEvent::ChildAdded && isVisible()) raise();
  return QWidget::eventFilter(watched, event);
}

}  // namespace zolvue::platform
