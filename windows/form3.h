#pragma once

#include <QWidget>

#include "core/window_flow.h"
#include "windows/skinned_window.h"

namespace zolvue::core {
class PageTable;
}
namespace zolvue::platform {
class Desktop;
}

namespace zolvue::windows {

// The About window: the program's name and version and the service's address, over the main
// window that opened it.
class Form3 : public SkinnedWindow {
  Q_OBJECT

 public:
  Form3(core::WindowFlow& flow, platform::Desktop& desktop, const core::PageTable& pages, QWidget& owner);

  void Load() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowAddress();

  core::WindowFlow& flow_;
  const core::PageTable& pages_;
  QWidget& owner_;
};

}  // namespace zolvue::windows
