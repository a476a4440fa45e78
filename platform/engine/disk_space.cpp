/*
 * Reads available and total bytes of a folder's volume through QStorageInfo; an invalid or unready
 * volume gives nullopt.
 */
#include "platform/engine/disk_space.h"

#include <QStorageInfo>

namespace zolvue::platform {

std::optional<DiskSpace> SystemDiskSpace(const QString& folder) {
  const QStorageInfo storage(folder);
  if (!storage.isValid() || !storage.isReady()) return std::nullopt;
  return DiskSpace{storage.bytesAvailable(), storage.bytesTotal()};
}

}  // namespace zolvue::platform
