#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <stdlib.h>

namespace zolvue::testing_support {

// Points the data, cache and settings folders into `home`, so a test never reads or writes the
// user's own (the browser profile, data.dat, the download folder's setting).
inline void UsePrivateFolders(const QTemporaryDir& home) {
  const QByteArray base = home.path().toLocal8Bit();
  setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
  setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
  setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
}

}  // namespace zolvue::testing_support
