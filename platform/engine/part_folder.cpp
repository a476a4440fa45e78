#include "platform/engine/part_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace zolvue::platform {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// A name mkdtemp gives from MakePartFolder's pattern: the prefix and six letters or digits.
bool IsPartFolderName(const char* name) {
  constexpr std::string_view kPrefix = ".zolvue-download-";
  const std::string_view entry(name);
  if (entry.size() != kPrefix.size() + 6 || !entry.starts_with(kPrefix)) return false;
  return std::all_of(entry.begin() + kPrefix.size(), entry.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Empties and removes one part folder, seen from `parent` without following a link: only a real
// folder of the program's own making (its name, ours, private as mkdtemp makes it) holding only
// files, which are the partial downloads. Anything else is left as it is.
void RemoveLeftover(int parent, const char* name) {
  struct stat status;
  if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 07777) != 0700)
    return;
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  DIR* entries = ::fdopendir(folder);
  if (!entries) {
    ::close(folder);
    return;
  }
  bool onlyFiles = true;
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view file(entry->d_name);
    if (file == "." || file == "..") continue;
    struct stat each;
    if (::fstatat(folder, entry->d_name, &each, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(each.st_mode)) {
      onlyFiles = false;
      break;
    }
    files.emplace_back(file);
  }
  if (onlyFiles) {
    for (const auto& file : files) ::unlinkat(folder, file.c_str(), 0);
  }
  ::closedir(entries);
  if (onlyFiles) ::unlinkat(parent, name, AT_REMOVEDIR);
}

// The engine deletes a cancelled download's partial file on a thread of its own, after it has said
// the download ended, so the folder may not be empty yet: it is tried again, so nothing is left in
// the user's folder.
void RemoveTrying(const QString& folder, QObject* context, int triesLeft) {
  if (QDir(folder).removeRecursively() || !QFileInfo::exists(folder) || triesLeft <= 0) return;
  QTimer::singleShot(250, context, [folder, context, triesLeft] { RemoveTrying(folder, context, triesLeft - 1); });
}

}  // namespace

QString MakePartFolder(const QString& folder) {
  QByteArray pattern = Native(QDir(folder).filePath(QStringLiteral(".zolvue-download-XXXXXX")));
  if (!::mkdtemp(pattern.data())) return {};
  return QFile::decodeName(pattern);
}

void RemovePartFolder(const QString& partFolder, QObject* context) { RemoveTrying(partFolder, context, 20); }

// Only one Zolvue runs for a user, and this is its start: a part folder already there was left by
// a run that was killed mid-download, and nothing is writing to it.
void ClearLeftoverDownloads(const QString& folder) {
  // The download folder itself may be a link the user made; nothing inside it is followed.
  const int parent = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  const int listing = ::dup(parent);
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!entries && listing >= 0) ::close(listing);
  std::vector<std::string> leftovers;
  if (entries) {
    while (const dirent* entry = ::readdir(entries))
      if (IsPartFolderName(entry->d_name)) leftovers.emplace_back(entry->d_name);
    ::closedir(entries);
  }
  for (const auto& name : leftovers) RemoveLeftover(parent, name.c_str());
  ::close(parent);
}

}  // namespace zolvue::platform
