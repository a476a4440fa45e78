#pragma once

#include <array>
#include <filesystem>
#include <functional>

#include "core/tray_message.h"

namespace zolvue::core {

// The five windows of the program.
enum class Form { Main = 1, Splash = 2, About = 3, TrayTip = 4, TrayMenu = 5 };

// What the flow needs of a window. The flow keeps the loaded state itself and calls Load once,
// right before the window's first Show.
class FlowWindow {
 public:
  virtual ~FlowWindow() = default;
  virtual void Load() = 0;
  virtual void Show() = 0;  // make visible and active
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
};

// Decides which window is visible and when the process ends.
class WindowFlow {
 public:
  using Quit = std::function<void()>;

  // `tipDirectory` holds data.dat; `quit` ends the process.
  WindowFlow(std::filesystem::path tipDirectory, Quit quit);

  // The windows take the flow in their constructors, so they are attached afterwards, indexed
  // Form1 to Form5, before Start. They must outlive the flow.
  void Attach(std::array<FlowWindow*, 5> windows) { windows_ = windows; }

  void Start();
  void OpenMain();
  void MinimizeToTray();
  void DismissTip();
  void ShowAbout();
  void CloseAbout();
  void TrayRestore();
  void TrayMenu();
  void MenuRestore();
  void MenuCancel();
  void QuitNow();
  // Another start of the program asks this one to come forward.
  void BringForward();

  // A mouse move on the main window's own surface, tray events included.
  void MainFormMouseMove(float x);

  bool IsLoaded(Form form) const;
  bool IsVisible(Form form) const;
  const std::filesystem::path& TipDirectory() const { return tipDirectory_; }

 private:
  void Show(Form form);
  void Hide(Form form);
  void RestoreMain();
  FlowWindow& Window(Form form) const;

  std::array<FlowWindow*, 5> windows_{};
  std::array<bool, 5> loaded_{};
  std::filesystem::path tipDirectory_;
  Quit quit_;
};

}  // namespace zolvue::core
