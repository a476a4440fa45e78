#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace zolvue::platform {

// A line over the top of a page's view in the skin's look, telling the user what the program did
// about the page; clicks go through it to the page. One note per `name`: showing it again
// replaces the text. It goes by itself after `shownMs`, or stays while `shownMs` is 0. Notes shown
// together stand one below the other.
QLabel* ShowPageNote(QWidget* over, const QString& name, const QString& text, int shownMs);

}  // namespace zolvue::platform
