/*
 * Builds a page's question as a small window and waits for the answer without making that window
 * modal. The constructor lays out heading, message, answer field and buttons to suit the
 * question's kind; Ask() then shows it and holds its caller in a nested event loop. The buttons
 * end that loop through QDialog::finished, and so does Dismiss(), which sets dismissed_ so that
 * its closing is not taken for a refusal.
 */
#include "platform/engine/page_dialog.h"
#include "core/program_name.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolvue::platform {
namespace {

QString Heading(const PageDialog::Question& question) {
  if (question.kind == PageDialog::Kind::Leave) return QStringLiteral(u"要离开 %1 上的网页吗？").arg(question.host);
  return QStringLiteral(u"%1 上的网页显示：").arg(question.host);
}

QLabel* Text(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // The text may come from the page, and QLabel would otherwise render what looks like HTML.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

QString PageDialog::LastLine() { return QStringLiteral(u"此网页之后弹出的对话框将不再显示，点击网页后恢复。"); }

PageDialog::PageDialog(QWidget* parent, const Question& question) : QDialog(parent) {
  setWindowTitle(QString::fromLatin1(core::kProgramName));
  setObjectName(QStringLiteral("PageDialog"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* heading = Text(Heading(question), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  // A page's message may be any length: long ones are cut rather than making a window taller
  // than the screen.
  constexpr int kLongestMessage = 1000;
  const QString message = question.kind == Kind::Leave ? QStringLiteral(u"系统可能不会保存您所做的更改。") : question.message.left(kLongestMessage);
  if (!message.isEmpty()) layout->addWidget(Text(message, this));
  if (question.kind == Kind::Prompt) {
    answer_ = new QLineEdit(question.defaultText, this);
    layout->addWidget(answer_);
  }
  if (question.last) layout->addWidget(Text(LastLine(), this));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* yes = buttons->addButton(question.kind == Kind::Leave ? QStringLiteral(u"离开") : QStringLiteral(u"确定"), QDialogButtonBox::AcceptRole);
  // An alert has one button, yet Escape still rejects the dialog, so Ask() can return No there
  // too.
  if (question.kind != Kind::Alert) buttons->addButton(QStringLiteral(u"取消"), QDialogButtonBox::RejectRole);
  yes->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

PageDialog::Answer PageDialog::Ask() {
  QEventLoop loop;
  Answer answer;
  connect(this, &QDialog::finished, &loop, [&](int result) {
    if (!dismissed_) answer.is = result == QDialog::Accepted ? Answer::Is::Yes : Answer::Is::No;
    loop.quit();
  });
  // If the parent is deleted while the loop runs, the dialog goes with it and finished never
  // comes.
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  QPointer<PageDialog> self(this);
  show();
  raise();
  activateWindow();
  // exit() (the program quitting) ends this loop too, and one started after it at once.
  loop.exec();
  // Deleted meanwhile: no member may be touched any more, and the default answer is None.
  if (!self) return {};
  hide();
  if (answer.is == Answer::Is::Yes && answer_) answer.text = answer_->text();
  return answer;
}

void PageDialog::Dismiss() {
  // Set first, because done() emits finished at once and the handler in Ask() would read Rejected
  // as No.
  dismissed_ = true;
  done(QDialog::Rejected);
}

}  // namespace zolvue::platform
