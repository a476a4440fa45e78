#pragma once

#include <functional>
#include <memory>

#include "core/page_table.h"
#include "core/window_flow.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"
#include "windows/form5.h"

namespace zolvue::windows {

// The whole program: the window flow and its five windows, on the given desktop and browsers.
// The splash is made first; the main window follows once the splash is on screen, and the small
// windows when first wanted.
class Program {
 public:
  struct Options {
    Form2::Options splash;
  };

  Program(platform::Desktop& desktop, platform::BrowserFactory& browsers, core::PageTable pages, Options options);
  ~Program();

  // Shows the splash; once it is on the screen, runs `behindSplash` (the program's heavy start,
  // such as the browser engine's), then makes the main window and has it load the lobby.
  void Start(std::function<void()> behindSplash = {});
  // Another start of the program asks this one to come forward.
  void BringForward();

  core::WindowFlow& Flow() { return flow_; }
  Form1& Main() { return main_.Get(); }
  Form2& Splash() { return *splash_; }
  Form3& About() { return about_.Get(); }
  Form4& TrayTip() { return trayTip_.Get(); }
  Form5& TrayMenu() { return trayMenu_.Get(); }
  const core::PageTable& Pages() const { return pages_; }

 private:
  // Stands in the flow for a window that is made when first needed: loading or showing it makes
  // it; until then it is simply not visible.
  template <typename Window>
  class Later final : public core::FlowWindow {
   public:
    explicit Later(std::function<std::unique_ptr<Window>()> make) : make_(std::move(make)) {}
    Window& Get() {
      if (!window_) window_ = make_();
      return *window_;
    }
    void Load() override { Get().Load(); }
    void Show() override { Get().Show(); }
    void Hide() override {
      if (window_) window_->Hide();
    }
    bool IsVisible() const override { return window_ && window_->IsVisible(); }

   private:
    std::function<std::unique_ptr<Window>()> make_;
    std::unique_ptr<Window> window_;
  };

  // A small window, owned by the main window.
  template <typename Window>
  std::unique_ptr<Window> OverMain(std::unique_ptr<Window> window);

  core::PageTable pages_;
  core::WindowFlow flow_;
  Later<Form1> main_;
  std::unique_ptr<Form2> splash_;
  Later<Form3> about_;
  Later<Form4> trayTip_;
  Later<Form5> trayMenu_;
};

}  // namespace zolvue::windows
