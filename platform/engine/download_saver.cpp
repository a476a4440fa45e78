/*
 * Saves downloads in two stages: the engine writes into a part folder made for each one, and only
 * a completed file is then placed in the download folder, replacing nothing. Start checks
 * permission, name, limits and folders before it accepts. CheckLimits then runs on byte-count
 * signals and on a timer, and cancels what breaks a limit; Finish places the file, has the part
 * folder removed and tells the user. Each entry of running_ carries what these steps share: the
 * request, its reserved name, its part folder and the reason it was stopped, if it was.
 */
#include "platform/engine/download_saver.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/download_name.h"
#include "core/whole_file.h"
#include "platform/desktop.h"
#include "platform/engine/part_folder.h"
#include "platform/engine/web_page.h"

namespace zolvue::platform {
namespace {

const QString kDone = QStringLiteral(u"下载完成");
const QString kFailed = QStringLiteral(u"下载失败");
const QString kStopped = QStringLiteral(u"下载已停止");

// Why a download ended early, in the user's words rather than the engine's.
QString Reason(const QWebEngineDownloadRequest& download) {
  using Request = QWebEngineDownloadRequest;
  switch (download.interruptReason()) {
    case Request::FileNoSpace:
      return QStringLiteral(u"磁盘空间不足");
    case Request::FileNameTooLong:
      return QStringLiteral(u"文件名太长");
    case Request::FileTooLarge:
      return QStringLiteral(u"文件太大");
    case Request::FileFailed:
    case Request::FileAccessDenied:
    case Request::FileTransientError:
    case Request::FileTooShort:
    case Request::FileHashMismatch:
      return QStringLiteral(u"无法写入下载文件夹");
    case Request::FileVirusInfected:
    case Request::FileBlocked:
    case Request::FileSecurityCheckFailed:
      return QStringLiteral(u"文件被系统拦截");
    case Request::NetworkFailed:
    case Request::NetworkTimeout:
    case Request::NetworkDisconnected:
    case Request::NetworkServerDown:
    case Request::NetworkInvalidRequest:
      return QStringLiteral(u"网络连接中断");
    case Request::ServerFailed:
    case Request::ServerBadContent:
    case Request::ServerUnauthorized:
    case Request::ServerCertProblem:
    case Request::ServerForbidden:
    case Request::ServerUnreachable:
      return QStringLiteral(u"服务器没有提供这个文件");
    case Request::UserCanceled:
    case Request::NoReason:
      break;
  }
  return QStringLiteral(u"下载已取消");
}

// "42%" of what is known, or nothing while the size is not.
QString Percent(qint64 received, qint64 total) {
  // An unknown size arrives as a total below zero. The division cuts: 2 of 3 bytes gives 66, not
  // 67.
  if (total <= 0) return {};
  return QStringLiteral(" %1%").arg(std::clamp<qint64>(received * 100 / total, 0, 100));
}

// File system calls take bytes in the system's file name encoding, not a QString.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Something has this name in the folder, whatever it is and wherever a link leads, or nowhere.
bool EntryExists(const QString& path) {
  // lstat looks at the link itself; stat would follow a dangling link, find nothing and let its
  // name pass as free.
  struct stat status;
  return ::lstat(Native(path).constData(), &status) == 0;
}

// Counts in units of 2^30 bytes with three significant digits: 1610612736 bytes reads "1.5 GB".
QString StorageSize(qint64 bytes) { return QStringLiteral("%1 GB").arg(static_cast<double>(bytes) / double(qint64{1} << 30), 0, 'g', 3); }

}  // namespace

QString DefaultDownloadFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return downloads.isEmpty() ? QDir::homePath() : downloads;
}

DownloadSaver::DownloadSaver(QWebEngineProfile& profile, Desktop& desktop, QString folder) : DownloadSaver(profile, desktop, std::move(folder), Limits{}) {}

DownloadSaver::DownloadSaver(QWebEngineProfile& profile, Desktop& desktop, QString folder, Limits limits)
    : desktop_(desktop), folder_(std::move(folder)), limits_(std::move(limits)) {
  // Overrun calls this without a check, so it must be filled before the first download.
  if (!limits_.diskSpace) limits_.diskSpace = SystemDiskSpace;
  // Done before downloadRequested is connected, while this saver has no part folder of its own in
  // use.
  ClearLeftoverDownloads(folder_);
  // The disk may fill from elsewhere while a download waits for the network.
  watch_.setInterval(500);
  connect(&watch_, &QTimer::timeout, this, [this] {
    // A copy: a download stopped here may end, and leave the list, at once.
    const QList<Running> running = running_;
    for (const Running& each : running)
      if (each.download) CheckLimits(each.download);
  });
  connect(&profile, &QWebEngineProfile::downloadRequested, this, &DownloadSaver::Start);
}

DownloadSaver::~DownloadSaver() {
  if (!shownStatus_.isEmpty()) desktop_.ShowTrayStatus({});
}

bool DownloadSaver::Taken(const QString& name) const {
  if (EntryExists(QDir(folder_).filePath(name))) return true;
  // Files under way lie in their part folders, where the check above does not see them, so their
  // names are reserved through the list.
  return std::any_of(running_.begin(), running_.end(), [&name](const Running& running) { return running.name == name; });
}

QString DownloadSaver::FreeName(const QString& wanted) const {
  return QString::fromStdString(
      core::FreeFileName(wanted.toStdString(), [this](const std::string& candidate) { return Taken(QString::fromStdString(candidate)); }));
}

// The pointer leads into running_ and holds only until the list next changes.
DownloadSaver::Running* DownloadSaver::Find(const QWebEngineDownloadRequest* download) {
  const auto found = std::find_if(running_.begin(), running_.end(), [download](const Running& running) { return running.download == download; });
  return found == running_.end() ? nullptr : &*found;
}

// `size` is the whole file as far as known, `more` the bytes still to be written. With 10 GB
// available, 4 GB to come and a margin of 7 GB, 6 GB would remain and the download is refused. An
// empty result means no limit is broken.
QString DownloadSaver::Overrun(qint64 size, qint64 more) const {
  if (size > limits_.sizeCap) return QStringLiteral(u"文件超过 %1 的上限").arg(StorageSize(limits_.sizeCap));
  const auto space = limits_.diskSpace(folder_);
  // Room that cannot be told stops nothing; the size cap above still holds.
  if (!space) return {};
  if (space->available - more < limits_.margin.Of(space->total)) return QStringLiteral(u"磁盘剩余空间不足");
  return {};
}

void DownloadSaver::Start(QWebEngineDownloadRequest* download) {
  // Null when the download has no page or its page is not a WebPage; both are refused.
  auto* page = qobject_cast<WebPage*>(download->page());
  // Only what the user asked for is saved: a page that starts downloads by itself gets none.
  if (!page || !page->TakeDownloadPermission(download->url())) {
    download->cancel();
    return;
  }
  const std::string safe = core::SafeFileName(download->suggestedFileName().toStdString());
  const QString name = FreeName(QString::fromStdString(safe));
  if (!QDir().mkpath(folder_)) {
    download->cancel();
    desktop_.ShowTrayMessage(kFailed, QStringLiteral(u"%1：无法创建下载文件夹 %2").arg(name, QDir::toNativeSeparators(folder_)));
    return;
  }
  // An unknown size counts as 0, so only the margin is tested here and CheckLimits has to catch
  // the growth. Nothing is written yet, so the whole size is also what is still to come.
  const qint64 size = std::max<qint64>(download->totalBytes(), 0);
  if (const QString overrun = Overrun(size, size); !overrun.isEmpty()) {
    download->cancel();
    desktop_.ShowTrayMessage(kFailed, QStringLiteral(u"%1：%2，没有下载").arg(name, overrun));
    return;
  }
  // Made after the other checks, so that a download refused by them leaves no folder behind.
  const QString partFolder = MakePartFolder(folder_);
  if (partFolder.isEmpty()) {
    download->cancel();
    desktop_.ShowTrayMessage(kFailed, QStringLiteral(u"%1：无法写入下载文件夹").arg(name));
    return;
  }
  download->setDownloadDirectory(partFolder);
  download->setDownloadFileName(name);
  // Listed before accept(), so that signals sent from then on find the entry.
  running_.append({download, name, partFolder, {}});
  connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, download] {
    CheckLimits(download);
    ShowProgress();
  });
  connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, [this, download] {
    CheckLimits(download);
    ShowProgress();
  });
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] { Finish(download); });
  download->accept();
  // Runs until ShowProgress finds the list empty.
  watch_.start();
  ShowProgress();
}

// Stops a download that has grown past the cap or would leave the disk too full; its partial
// file goes with its folder when it ends.
void DownloadSaver::CheckLimits(QWebEngineDownloadRequest* download) {
  Running* running = Find(download);
  // A download already stopped is left alone, so its first reason stands and it is cancelled once.
  if (!running || !running->stopped.isEmpty() || download->isFinished()) return;
  const qint64 received = download->receivedBytes();
  // Covers an unknown size and a server that sends more than it announced. With 300 of 1000 bytes
  // received, 700 are still to come; with the size unknown, size is 300 and nothing more is
  // counted.
  const qint64 size = std::max(received, download->totalBytes());
  const QString overrun = Overrun(size, size - received);
  if (overrun.isEmpty()) return;
  // Set before cancel(), which may end the download at once: Finish reads the reason, and removes
  // the entry `running` points to.
  running->stopped = overrun;
  download->cancel();
}

void DownloadSaver::Finish(QWebEngineDownloadRequest* download) {
  Running* found = download->isFinished() ? Find(download) : nullptr;
  if (!found) return;
  // A copy, since the removal below destroys the entry `found` points to.
  const Running running = *found;
  running_.removeIf([download](const Running& r) { return r.download == download; });
  ShowProgress();
  QString name = running.name;
  bool saved = false;
  // A stopped download is not placed, even if the engine completed it in the meantime.
  if (running.stopped.isEmpty() && download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
    const QString part = QDir(running.partFolder).filePath(download->downloadFileName());
    // The name was free at the start, but something else may have taken it since. Each round then
    // asks for another free name, beginning from the one first chosen; success or any other
    // failure ends the loop.
    for (core::Placed placed = core::Placed::NameTaken; placed == core::Placed::NameTaken && !saved;) {
      placed = core::PlaceWithoutReplacing(Native(part).toStdString(), Native(QDir(folder_).filePath(name)).toStdString());
      saved = placed == core::Placed::Done;
      if (placed == core::Placed::NameTaken) name = FreeName(running.name);
    }
  }
  // Only after the placing, which needs the part file inside.
  RemovePartFolder(running.partFolder, this);
  // The stop reason is looked at before the engine's state, which would show no more than a
  // cancelled download.
  if (saved)
    desktop_.ShowTrayMessage(kDone, QStringLiteral(u"已保存到 %1").arg(QDir::toNativeSeparators(QDir(folder_).filePath(name))));
  else if (!running.stopped.isEmpty())
    desktop_.ShowTrayMessage(kStopped, QStringLiteral(u"%1：%2，已停止下载并删除未完成的文件").arg(name, running.stopped));
  else if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
    desktop_.ShowTrayMessage(kFailed, QStringLiteral(u"%1：无法写入下载文件夹").arg(name));
  else
    desktop_.ShowTrayMessage(kFailed, QStringLiteral(u"%1：%2").arg(name, Reason(*download)));
}

void DownloadSaver::ShowProgress() {
  // Entries whose request was deleted go first, as the code below dereferences the rest unchecked.
  running_.removeIf([](const Running& running) { return !running.download; });
  if (running_.isEmpty()) watch_.stop();
  QString status;
  if (running_.size() == 1) {
    const auto& download = running_.front().download;
    status = QStringLiteral(u"正在下载 ") + running_.front().name + Percent(download->receivedBytes(), download->totalBytes());
  } else if (running_.size() > 1) {
    qint64 received = 0, total = 0;
    bool sized = true;
    for (const auto& running : std::as_const(running_)) {
      received += running.download->receivedBytes();
      total += running.download->totalBytes();
      // A single unknown size drops the percentage for all, as the total would be too small.
      sized = sized && running.download->totalBytes() > 0;
    }
    status = QStringLiteral(u"正在下载 %1 个文件").arg(running_.size()) + (sized ? Percent(received, total) : QString());
  }
  // Byte counts change far more often than the text, so the tray hears only of a new text.
  if (status == shownStatus_) return;
  shownStatus_ = status;
  desktop_.ShowTrayStatus(status);
}

}  // namespace zolvue::platform
