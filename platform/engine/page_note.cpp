#include "platform/engine/page_note.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace zolvue::platform {
namespace {

constexpr char kNoteMark[] = "zolvuePageNote";
constexpr int kMargin = 16;
constexpr int kGap = 8;

// Below the other notes shown over the view, so that two at once (an address refused while the
// page does not answer) are both read rather than one covering the other.
int FreeTop(const QWidget* over, const QLabel* note) {
  int top = kMargin;
  for (const QLabel* other : over->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (other != note && other->property(kNoteMark).toBool() && !other->isHidden()) top = std::max(top, other->y() + other->height() + kGap);
  }
  return top;
}

}  // namespace

QLabel* ShowPageNote(QWidget* over, const QString& name, const QString& text, int shownMs) {
  if (!over) return nullptr;
  auto* note = over->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
  if (!note) {
    note = new QLabel(over);
    note->setObjectName(name);
    note->setProperty(kNoteMark, true);
    note->setStyleSheet(QStringLiteral("QLabel { background: rgba(20, 20, 20, 230); color: white; padding: 8px 16px; border-radius: 4px; font-size: 14px; }"));
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  note->setText(text);
  note->adjustSize();
  note->move((over->width() - note->width()) / 2, FreeTop(over, note));
  note->show();
  note->raise();
  // A note shown again restarts its time, or keeps it no more.
  delete note->findChild<QTimer*>();
  if (shownMs > 0) {
    auto* timer = new QTimer(note);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
    timer->start(shownMs);
  }
  return note;
}

}  // namespace zolvue::platform
