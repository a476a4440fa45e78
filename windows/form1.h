#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "core/geometry.h"
#include "core/window_flow.h"
#include "platform/page_revival.h"
#include "windows/skinned_window.h"

namespace zolvue::core {
class PageTable;
}
namespace zolvue::platform {
class Browser;
class BrowserFactory;
class Desktop;
}  // namespace zolvue::platform

namespace zolvue::windows {

// The main window: the service's site in the browser, framed by the skin's title bar, category
// bar and bottom bar, or in compact mode by a thin toolbar only. In both modes the keys and mouse
// buttons a desktop browser answers act on the page, wherever the keyboard or pointer is.
class Form1 : public SkinnedWindow {
  Q_OBJECT

 public:
  Form1(core::WindowFlow& flow, platform::Desktop& desktop, platform::BrowserFactory& browsers, const core::PageTable& pages);

  void Load() override;
  // Starts the lobby loading before the window is loaded, while the splash checks the version:
  // the two waits are independent, and the page is seen only if the window opens.
  void PreloadLobby();

  bool IsCompact() const { return saved_.has_value(); }
  // The wait before the page is loaded again after its renderer died, while that reload is due.
  std::optional<std::chrono::milliseconds> PendingReload() const;
  const core::MainGeometry& Layout() const { return geometry_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  void Bind();
  void BindBrowserHabits();
  platform::Browser& Page() const;  // WebBrowser1, where every page command acts
  void Navigate(std::string_view path);
  void GoBack();
  void Refresh();
  void GoForward();
  void ZoomIn();
  void ZoomOut();
  void ResetZoom();
  void EnterCompactMode();
  void LeaveCompactMode();
  void DragMove();
  void MinimizeToTray();
  void ConfirmExit();
  void ShowAbout();
  void HideHighlights();
  // Puts the window and the controls that the two layouts move where geometry_ says.
  void ApplyLayout();

  core::WindowFlow& flow_;
  const core::PageTable& pages_;
  core::MainGeometry geometry_;
  std::optional<core::SavedLayout> saved_;  // set while in compact mode
  platform::PageRevival revival_{[this] { Refresh(); }};
  bool lobbyPreloaded_ = false;  // loading or loaded, and not yet shown
};

}  // namespace zolvue::windows
