#pragma once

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
class Program {
 public:
  struct Options {
    Form2::Options splash;
  };

  Program(platform::Desktop& desktop, platform::BrowserFactory& browsers, core::PageTable pages, Options options);
  ~Program();

  void Start() { flow_.Start(); }
  // Another start of the program asks this one to come forward.
  void BringForward();

  core::WindowFlow& Flow() { return flow_; }
  Form1& Main() { return *main_; }
  Form2& Splash() { return *splash_; }
  Form3& About() { return *about_; }
  Form4& TrayTip() { return *trayTip_; }
  Form5& TrayMenu() { return *trayMenu_; }
  const core::PageTable& Pages() const { return pages_; }

 private:
  core::PageTable pages_;
  core::WindowFlow flow_;
  std::unique_ptr<Form1> main_;
  std::unique_ptr<Form2> splash_;
  std::unique_ptr<Form3> about_;
  std::unique_ptr<Form4> trayTip_;
  std::unique_ptr<Form5> trayMenu_;
};

}  // namespace zolvue::windows
