#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace zolvue::platform {

// A question a page puts to the user (alert, confirm, prompt, leave-page), in the program's own
// words. It belongs to the page's window but holds nothing else still: the title bar, the tray
// menu and every other window go on working while it is up.
class PageDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Kind { Alert, Confirm, Prompt, Leave };

  struct Question {
    Kind kind = Kind::Alert;
    QString host;  // the site that asks
    QString message;
    QString defaultText;  // a prompt's answer as it starts
    bool last = false;    // the page's dialogs from now on are answered without showing
  };

  PageDialog(QWidget* parent, const Question& question);

  struct Answer {
    enum class Is { Yes, No, None } is = Is::None;  // None: gone without the user's answer
    QString text;                                   // a prompt's, when yes
  };

  // Shows the question and runs the event loop until the user answers it, Dismiss() is called or
  // the program quits.
  Answer Ask();

  // Goes away without the user's answer.
  void Dismiss();

  // The line the last dialog shows before the page's next ones are answered unseen.
  static QString LastLine();

 private:
  QLineEdit* answer_ = nullptr;
  bool dismissed_ = false;
};

}  // namespace zolvue::platform
