/*
 * Takes each download that a profile's pages offer from the request to the closing message. Start
 * drops it, or gives it a free name in the folder and accepts it; after that the engine's
 * byte-count signals lead to ShowProgress and its finished signal to Finish. running_ is what they
 * share: it reserves names for Taken, feeds the tray status and lets Finish report a download
 * once.
 */
#include "platform/download_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <string>
#include <utility>

#include "core/download_name.h"
#include "platform/desktop.h"

namespace zolvue::platform {
namespace {

const QString kDone = QStringLiteral(u"下载完成");
const QString kFailed = QStringLiteral(u"下载失败");

// Why a download ended early, in the user's words rather than the engine's.
QString Reason(const QWebEngineDownloadRequest& download) {
  using Request = QWebEngineDownloadRequest;
  // With no default label, the compiler can warn when the engine's enum gains a reason. The last
  // two cases leave the switch for the line below it.
  switch (download.interruptReason()) {
    case Request::FileNoSpace: return QStringLiteral(u"磁盘空间不足");
    case Request::FileNameTooLong: return QStringLiteral(u"文件名太长");
    case Request::FileTooLarge: return QStringLiteral(u"文件太大");
    case Request::FileFailed:
    case Request::FileAccessDenied:
    case Request::FileTransientError:
    case Request::FileTooShort:
    case Request::FileHashMismatch: return QStringLiteral(u"无法写入下载文件夹");
    case Request::FileVirusInfected:
    case Request::FileBlocked:
    case Request::FileSecurityCheckFailed: return QStringLiteral(u"文件被系统拦截");
    case Request::NetworkFailed:
    case Request::NetworkTimeout:
    case Request::NetworkDisconnected:
    case Request::NetworkServerDown:
    case Request::NetworkInvalidRequest: return QStringLiteral(u"网络连接中断");
    case Request::ServerFailed:
    case Request::ServerBadContent:
    case Request::ServerUnauthorized:
    case Request::ServerCertProblem:
    case Request::ServerForbidden:
    case Request::ServerUnreachable: return QStringLiteral(u"服务器没有提供这个文件");
    case Request::UserCanceled:
    case Request::NoReason: break;
  }
  return QStringLiteral(u"下载已取消");
}

// "42%" of what is known, or nothing while the size is not.
QString Percent(qint64 received, qint64 total) {
  // Keeps the division from a zero total as well. The result is cut, not rounded: 2 of 3 bytes
  // gives 200 / 3 = 66, so 100% shows only once everything announced has come.
  if (total <= 0) return {};
  return QStringLiteral(" %1%").arg(std::clamp<qint64>(received * 100 / total, 0, 100));
}

}  // namespace

QString DefaultDownloadFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return downloads.isEmpty() ? QDir::homePath() : downloads;
}

DownloadSaver::DownloadSaver(QWebEngineProfile& profile, Desktop& desktop, QString folder)
    : desktop_(desktop), folder_(std::move(folder)) {
  connect(&profile, &QWebEngineProfile::downloadRequested, this, &DownloadSaver::Start);
}

DownloadSaver::~DownloadSaver() {
  // Clears the tooltip only if this saver left text in it. The desktop is held by reference and
  // must outlive the saver.
  if (!shownStatus_.isEmpty()) desktop_.ShowTrayStatus({});
}

bool DownloadSaver::Taken(const QString& name) const {
  if (QFileInfo::exists(QDir(folder_).filePath(name))) return true;
  // The disk alone is not enough: a download just accepted may have no file under its name yet. A
  // null entry is a request already deleted.
  return std::any_of(running_.begin(), running_.end(), [&name](const auto& download) { return download && download->downloadFileName() == name; });
}

void DownloadSaver::Start(QWebEngineDownloadRequest* download) {
  // A page without the property gives an invalid QVariant, thus false, so downloads are saved
  // unless a page was marked.
  if (const QWebEnginePage* page = download->page(); page && page->property(kRefusesDownloads).toBool()) {
    download->cancel();
    return;
  }
  const std::string safe = core::SafeFileName(download->suggestedFileName().toStdString());
  const QString name =
      QString::fromStdString(core::FreeFileName(safe, [this](const std::string& candidate) { return Taken(QString::fromStdString(candidate)); }));
  if (!QDir().mkpath(folder_)) {
    download->cancel();
    desktop_.ShowTrayMessage(kFailed, QStringLiteral(u"%1：无法创建下载文件夹 %2").arg(name, QDir::toNativeSeparators(folder_)));
    return;
  }
  // The engine takes a folder and name only before accept(), so both are set by then.
  download->setDownloadDirectory(folder_);
  download->setDownloadFileName(name);
  running_.append(download);
  connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, &DownloadSaver::ShowProgress);
  connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, &DownloadSaver::ShowProgress);
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] { Finish(download); });
  download->accept();
  ShowProgress();
}

void DownloadSaver::Finish(QWebEngineDownloadRequest* download) {
  // The removal doubles as a guard: a second call for the same download finds nothing to remove
  // and shows no second message.
  if (!download->isFinished() || !running_.removeOne(download)) return;
  ShowProgress();
  const QString name = download->downloadFileName();
  if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
    desktop_.ShowTrayMessage(kDone, QStringLiteral(u"已保存到 %1").arg(QDir::toNativeSeparators(QDir(folder_).filePath(name))));
  else
    desktop_.ShowTrayMessage(kFailed, QStringLiteral(u"%1：%2").arg(name, Reason(*download)));
}

void DownloadSaver::ShowProgress() {
  // Has to come before the entries are dereferenced below, since a deleted request leaves a null
  // pointer in the list.
  running_.removeAll(nullptr);
  QString status;
  if (running_.size() == 1) {
    const auto& download = running_.front();
    status = QStringLiteral(u"正在下载 ") + download->downloadFileName() + Percent(download->receivedBytes(), download->totalBytes());
  } else if (running_.size() > 1) {
    qint64 received = 0, total = 0;
    bool sized = true;
    for (const auto& download : std::as_const(running_)) {
      received += download->receivedBytes();
      total += download->totalBytes();
      // One download of unknown size makes the sum meaningless, so the percentage is then left
      // out. With 50 of 100 and 150 of 300 bytes it is 200 * 100 / 400 = 50%.
      sized = sized && download->totalBytes() > 0;
    }
    status = QStringLiteral(u"正在下载 %1 个文件").arg(running_.size()) + (sized ? Percent(received, total) : QString());
  }
  if (status == shownStatus_) return;
  shownStatus_ = status;
  desktop_.ShowTrayStatus(status);
}

}  // namespace zolvue::platform
