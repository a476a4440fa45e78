#pragma once

#include <QString>

class QObject;

namespace zolvue::platform {

// Where a download is written until it is whole: a private folder of its own inside the download
// folder, made new for it (".zolvue-download-" and six letters or digits, mode 0700). Empty when
// none could be made.
QString MakePartFolder(const QString& folder);

// Removes a download's part folder with what is in it, trying again for a few seconds while the
// engine may still be deleting its partial file; the retries live as long as `context`.
void RemovePartFolder(const QString& partFolder, QObject* context);

// Removes what downloads cut short by a killed run left in `folder`: the program's own private part
// folders and the partial files in them, never anything else, never through a link. The saver
// does this when it starts.
void ClearLeftoverDownloads(const QString& folder);

}  // namespace zolvue::platform
