#include "core/window_flow.h"

#include <initializer_list>
#include <utility>

#include "core/tip_flag.h"

namespace zolvue::core {
namespace {

size_t Index(Form form) { return static_cast<size_t>(form) - 1; }

}  // namespace

WindowFlow::WindowFlow(std::filesystem::path tipDirectory, Quit quit) : tipDirectory_(std::move(tipDirectory)), quit_(std::move(quit)) {}

FlowWindow& WindowFlow::Window(Form form) const { return *windows_[Index(form)]; }

void WindowFlow::Show(Form form) {
  if (!loaded_[Index(form)]) {
    // Marked first, so that a Show reached again while Load runs cannot load twice.
    loaded_[Index(form)] = true;
    Window(form).Load();
  }
  Window(form).Show();
}

void WindowFlow::Hide(Form form) {
  if (Window(form).IsVisible()) Window(form).Hide();
}

bool WindowFlow::IsLoaded(Form form) const { return loaded_[Index(form)]; }
bool WindowFlow::IsVisible(Form form) const { return Window(form).IsVisible(); }

void WindowFlow::Start() { Show(Form::Splash); }

void WindowFlow::OpenMain() {
  Show(Form::Main);
  Hide(Form::Splash);
}

void WindowFlow::MinimizeToTray() {
  Hide(Form::Main);
  if (!TipDismissed(ReadTipFlag(tipDirectory_))) Show(Form::TrayTip);
}

void WindowFlow::DismissTip() {
  WriteTipFlag(tipDirectory_, kTipDismissed);
  Hide(Form::TrayTip);
}

void WindowFlow::ShowAbout() { Show(Form::About); }

void WindowFlow::CloseAbout() {
  Hide(Form::About);
  RestoreMain();
}

void WindowFlow::TrayRestore() { RestoreMain(); }
void WindowFlow::TrayMenu() { Show(Form::TrayMenu); }

void WindowFlow::MenuRestore() {
  RestoreMain();
  Hide(Form::TrayMenu);
}

void WindowFlow::MenuCancel() { Hide(Form::TrayMenu); }

void WindowFlow::QuitNow() { quit_(); }

// The tip speaks of the window in the tray; once it is back, the tip would only stand over it. Not
// dismissed, it shows again at the next minimise.
void WindowFlow::RestoreMain() {
  Show(Form::Main);
  Hide(Form::TrayTip);
}

// The splash while it is up, without opening anything early; otherwise the main window, back from
// the tray if it sits there, and in front of it every small window still open, so that none is
// left hidden behind it.
void WindowFlow::BringForward() {
  if (IsVisible(Form::Splash)) return Show(Form::Splash);
  if (!IsLoaded(Form::Main)) return;
  TrayRestore();
  for (const Form form : {Form::About, Form::TrayTip, Form::TrayMenu})
    if (IsVisible(form)) Show(form);
}

void WindowFlow::MainFormMouseMove(float x) {
  const auto action = DecodeTrayCode(x);
  if (!action) return;
  switch (*action) {
    case TrayAction::Restore:
      TrayRestore();
      break;
    case TrayAction::Menu:
      TrayMenu();
      break;
  }
}

}  // namespace zolvue::core
