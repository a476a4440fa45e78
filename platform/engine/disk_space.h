#pragma once

#include <QString>

#include <optional>

namespace zolvue::platform {

// How much room the disk of a folder has, in bytes.
struct DiskSpace {
  qint64 available = 0;
  qint64 total = 0;
};

// The room the system tells for the disk that holds `folder`; nothing when it cannot be told.
std::optional<DiskSpace> SystemDiskSpace(const QString& folder);

}  // namespace zolvue::platform
