// Whole journeys through the built program, as a person makes them: a private X display with a
// real window manager and notification area, the demo service on a free loopback port, and
// nothing but the pointer and the keyboard. What is checked is what a person could see: windows,
// their sizes and places, pixels, data.dat, what reached the service and what was handed to the
// user's browser.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "demo_site.h"
#include "pages.h"
#include "paths.h"
#include "tests/journeys/desk.h"
#include "tests/support/sessions/session_bus.h"
#include "tests/support/sessions/x_session.h"
#include "tests/support/tools/own_service.h"
#include "tests/support/tools/processes.h"

namespace zolvue::journeys {

std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y; }

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::OwnService;
using testing_support::XSession;

constexpr const char* kLobby = "/zvrom/zvplay.html";

// Window sizes in pixels, as designed.
constexpr int kMainWidth = 1011, kMainHeight = 665;
constexpr int kCompactWidth = 751, kCompactHeight = 560;
constexpr int kSplashWidth = 400, kSplashHeight = 160;
constexpr int kTipWidth = 300, kTipHeight = 120;
constexpr int kMenuWidth = 75, kMenuHeight = 182;
constexpr int kAboutWidth = 399, kAboutHeight = 159;

// A control's place in its window's pixels, from its place in twips in the layout tables.
constexpr Rect Twips(int left, int top, int width, int height) { return {left / 15, top / 15, width / 15, height / 15}; }

// The main window's title bar.
constexpr Rect kTrayIcon = Twips(14400, 210, 255, 255);
constexpr Rect kExitIcon = Twips(14760, 210, 255, 255);
constexpr Rect kAboutWord = Twips(10320, 405, 1860, 525);
constexpr Rect kAboutHighlight = Twips(10080, 140, 2310, 900);
// The highlight's orange foot, below the word it lights.
constexpr Rect kAboutHighlightFoot = {kAboutHighlight.x, kAboutHighlight.y + kAboutHighlight.height - 4, kAboutHighlight.width, 4};
// Bare title bar: under the words and their highlights, above the bar's lower edge.
constexpr int kTitleBackgroundX = 500, kTitleBackgroundY = 73;
// A category button of the main window's bar, in the window's pixels.
constexpr Rect CategoryButton(int leftTwips) { return Twips(leftTwips, 1200, 750, 390); }

// The compact toolbar's tray icon, always lit.
constexpr Rect kCompactTrayIcon = Twips(10200, 120, 255, 255);
// Where the browser shows the page: the loading overlay and the empty frame are black there.
constexpr Rect kPagePatch = {8, 112, 8, 8};

// The tray tip's word that stops it coming back; the tray menu's buttons; the About window's
// address line and OK word; the splash's update word. Words size themselves to their text, so
// only the part every font covers is used.
constexpr Rect kTipDismissWord = Twips(1440, 1455, 900, 150);
constexpr Rect kMenuHome = Twips(0, 720, 1125, 450);
constexpr Rect kMenuRestore = Twips(0, 1200, 1125, 450);
constexpr Rect kMenuClose = Twips(0, 1680, 1125, 450);
constexpr int kAboutAddressY = 1560 / 15 + 7;
constexpr Rect kAboutOk = Twips(2760, 2040, 420, 210);
constexpr Rect kSplashUpdateWord = Twips(3120, 1960, 360, 180);

bool Orange(int r, int g, int b) { return r > 200 && g > 100 && b < 130 && r - b > 100; }
bool Purple(int r, int g, int b) { return r > 80 && r < 180 && g < 70 && b > 80 && b < 180; }
bool Black(int r, int g, int b) { return r == 0 && g == 0 && b == 0; }

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Tail(const std::string& text, std::size_t lines) {
  std::size_t at = text.size();
  while (lines-- > 0 && at > 0) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at);
}

std::string Describe(const std::vector<Window>& windows) {
  std::ostringstream out;
  for (const auto& w : windows) {
    out << "[" << w.id << " \"" << w.name << "\" " << w.place;
    for (const auto& t : w.types) out << " " << t;
    out << "] ";
  }
  return windows.empty() ? "no windows" : out.str();
}

// Within a pixel of the place that centres it in `outer`, whichever way halves round.
bool CentredIn(const Rect& place, const Rect& outer) {
  const int x = outer.x + (outer.width - place.width) / 2;
  const int y = outer.y + (outer.height - place.height) / 2;
  return std::abs(place.x - x) <= 1 && std::abs(place.y - y) <= 1;
}

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::ToolsInstalled({"Xvfb", "openbox", "trayer", "xdotool", "xwininfo", "xprop", "ffmpeg"}))
      GTEST_SKIP() << "needs Xvfb, openbox, trayer, xdotool, x11-utils and ffmpeg (scripts/setup.sh installs them)";
    auto session = XSession::Start({.width = 1280, .height = 1024, .windowManager = true, .trayHost = true});
    ASSERT_TRUE(session) << "the private X session did not start";
    session_.emplace(std::move(*session));
    desk_.emplace(session_->Display());

    char pattern[] = "/tmp/zolvue-journey-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* dir : {"app", "home", "home/.config", "home/.local/share", "home/.cache", "runtime", "bin"}) fs::create_directories(root_ / dir);
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // data.dat lives next to the executable when that folder is writable: a copy of its own
    // keeps this test's apart from every other run.
    fs::copy_file(ZOLVUE_EXECUTABLE, root_ / "app/zolvue");
    // The user's browser: writes down what it was asked to open.
    {
      std::ofstream script(root_ / "bin/xdg-open");
      script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (root_ / "opened.txt").string() << "'\n";
    }
    fs::permissions(root_ / "bin/xdg-open", fs::perms::owner_all);

    site_.SetRequestLog([this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      requests_ += line + "\n";
    });
    ASSERT_TRUE(site_.Start(0));
  }

  void TearDown() override {
    if (HasFailure()) {
      std::lock_guard lock(logMutex_);
      std::cerr << "--- screen: " << (program_ && desk_ ? Describe(desk_->WindowsOf(program_->Pid())) : std::string("-")) << "\n"
                << "--- service requests:\n"
                << requests_ << "--- program output (end):" << Tail(Read(root_ / "program.log"), 30) << "\n";
    }
    program_.reset();
    site_.Stop();
    session_.reset();
    if (!root_.empty() && !std::getenv("ZOLVUE_JOURNEY_KEEP")) fs::remove_all(root_);
  }

  std::string SiteRoot() const { return "http://127.0.0.1:" + std::to_string(site_.Port()); }

  // Starts the program as the user's desktop would, against the demo service.
  void StartProgram(const std::string& siteRoot = {}) {
    program_.reset();
    auto program = StartAnother(siteRoot);
    ASSERT_TRUE(program) << "the program did not start";
    program_.emplace(std::move(*program));
  }

  // Starts the program once more, in the same session and home, beside the one already running.
  std::optional<ChildProcess> StartAnother(const std::string& siteRoot = {}) {
    const std::string home = (root_ / "home").string();
    std::vector<std::string> env = {
        "DISPLAY=" + session_->Display(),
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_DATA_HOME=" + home + "/.local/share",
        "XDG_CACHE_HOME=" + home + "/.cache",
        "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
        "PATH=" + (root_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "QT_QPA_PLATFORM=xcb",
        // A desktop Qt does not know, so addresses go to xdg-open; no session bus, so the tray
        // icon is the XEmbed one inside trayer.
        "XDG_CURRENT_DESKTOP=",
        "DESKTOP_SESSION=",
        "KDE_FULL_SESSION=",
        "GNOME_DESKTOP_SESSION_ID=",
        "DBUS_SESSION_BUS_ADDRESS=" + (busAddress_.empty() ? "unix:path=" + (root_ / "runtime/no-bus").string() : busAddress_),
        // A system locale that is not Chinese, as many are: the program speaks Chinese anyway.
        "LANG=C.UTF-8",
        "LC_ALL=C.UTF-8",
        "LANGUAGE=",
    };
    if (geteuid() == 0) env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    return ChildProcess::Start({.argv = {(root_ / "app/zolvue").string(), "--site-root", siteRoot.empty() ? SiteRoot() : siteRoot},
                                .environment = env,
                                .outputFile = (root_ / "program.log").string()});
  }

  // Waits for the running program to end by itself; its exit code.
  std::optional<int> ProgramExit() { return program_->WaitForExit(30000); }

  std::vector<Window> Windows() const { return desk_->WindowsOf(program_->Pid()); }

  // The program's windows as seen now, also kept for questions about the past.
  std::vector<Window> Look() {
    auto windows = Windows();
    seen_.insert(seen_.end(), windows.begin(), windows.end());
    return windows;
  }

  bool EverSeen(int width, int height) const {
    return std::any_of(seen_.begin(), seen_.end(), [&](const Window& w) { return w.place.width == width && w.place.height == height; });
  }

  // The program's visible window of this size, waited for.
  std::optional<Window> WaitForWindow(int width, int height) {
    std::optional<Window> found;
    WaitUntil([&] {
      for (const auto& w : Look())
        if (w.place.width == width && w.place.height == height) found = w;
      return found.has_value();
    });
    return found;
  }

  bool WaitForNoWindow(int width, int height) {
    return WaitUntil([&] {
      const auto windows = Look();
      return std::none_of(windows.begin(), windows.end(), [&](const Window& w) { return w.place.width == width && w.place.height == height; });
    });
  }

  std::optional<Window> WaitForDialog() {
    std::optional<Window> found;
    WaitUntil([&] {
      for (const auto& w : Look())
        if (w.Is("DIALOG")) found = w;
      return found.has_value();
    });
    return found;
  }

  std::optional<Rect> WaitForTrayIcon() {
    std::optional<Rect> icon;
    WaitUntil([&] {
      const auto icons = desk_->TrayIconsOf(program_->Pid());
      if (icons.size() == 1) icon = icons.front();
      return icon.has_value();
    });
    return icon;
  }

  bool WaitForPixels(const Rect& area, bool (*test)(int, int, int)) {
    return WaitUntil([&] {
      const auto pixels = desk_->Grab(area);
      return pixels && pixels->Any(test);
    });
  }

  // The page is on screen: the loading overlay has gone and the browser has painted.
  bool WaitForPage(const Window& main) {
    const Rect patch = {main.place.x + kPagePatch.x, main.place.y + kPagePatch.y, kPagePatch.width, kPagePatch.height};
    return WaitUntil([&] {
      const auto pixels = desk_->Grab(patch);
      return pixels && !pixels->All(Black);
    });
  }

  // Points at a picture on a window until it lights up orange, as the title bar's do.
  bool HoverUntilLit(const Window& window, const Rect& spot, const Rect& lit) {
    desk_->MoveTo(window.place.x + spot.CentreX(), window.place.y + spot.CentreY());
    return WaitForPixels({window.place.x + lit.x, window.place.y + lit.y, lit.width, lit.height}, Orange);
  }

  void ClickOn(const Window& window, const Rect& spot, int button = 1) {
    desk_->Click(window.place.x + spot.CentreX(), window.place.y + spot.CentreY(), button);
  }

  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::istringstream in(Read(root_ / "opened.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool WaitForOpened(const std::string& address) {
    return WaitUntil([&] {
      const auto opened = Opened();
      return std::find(opened.begin(), opened.end(), address) != opened.end();
    });
  }

  // Clicks the main window's exit button and answers its question with Return (yes), as a user
  // ends the program; false when no question came to the front.
  bool AnswerExitYes(const Window& main) {
    if (!HoverUntilLit(main, kExitIcon, kExitIcon)) return false;
    ClickOn(main, kExitIcon);
    const auto box = WaitForDialog();
    if (!box || !WaitUntil([&] { return desk_->ActiveWindow() == box->id; })) return false;
    desk_->Key("Return");
    return true;
  }

  std::string TipFile() const { return Read(root_ / "app/data.dat"); }
  void WriteTipFile(const std::string& content) const { std::ofstream(root_ / "app/data.dat", std::ios::binary) << content; }

  Rect ScreenRect() const { return desk_->Screen(); }

  std::optional<XSession> session_;
  std::optional<Desk> desk_;
  fs::path root_;
  demo::DemoSite site_;
  std::mutex logMutex_;
  std::string requests_;
  std::optional<ChildProcess> program_;
  std::vector<Window> seen_;
  // The session bus the program is given; none when empty.
  std::string busAddress_;
};

// The main window as it should stand: its size, centred on the screen, without a frame, and
// captioned for the taskbar.
void ExpectMainWindow(const Window& main, const Rect& screen, int width, int height) {
  EXPECT_EQ(main.place.width, width);
  EXPECT_EQ(main.place.height, height);
  EXPECT_TRUE(CentredIn(main.place, screen)) << main.place;
  EXPECT_EQ(main.name, "Zolvue");
  EXPECT_TRUE(main.Is("NORMAL"));
  EXPECT_FALSE(main.Is("UTILITY"));
  EXPECT_FALSE(main.Has("SKIP_TASKBAR"));
  EXPECT_TRUE(main.Frameless());
}

// A small window of the program: no frame, no taskbar entry of its own.
void ExpectToolWindow(const Window& window) {
  EXPECT_TRUE(window.Is("UTILITY")) << window.id;
  EXPECT_TRUE(window.Has("SKIP_TASKBAR")) << window.id;
  EXPECT_TRUE(window.Frameless()) << window.id;
}

TEST_F(Journey, FirstRunExplainsFullScreenOnceThenOpensTheLobby) {
  ASSERT_FALSE(fs::exists(root_ / "app/data.dat"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());

  const auto splash = WaitForWindow(kSplashWidth, kSplashHeight);
  ASSERT_TRUE(splash) << "no splash";
  ExpectToolWindow(*splash);
  EXPECT_TRUE(CentredIn(splash->place, ScreenRect())) << splash->place;

  const auto box = WaitForDialog();
  ASSERT_TRUE(box) << "no usage tip";
  EXPECT_EQ(box->name, "Zolvue 提示") << "the note has a caption of its own, not the splash's";
  EXPECT_FALSE(EverSeen(kMainWidth, kMainHeight)) << "the main window came before the tip was read";
  ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == box->id; })) << "the tip does not have the keyboard";
  desk_->Key("Return");

  const auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main) << "no main window";
  ExpectMainWindow(*main, ScreenRect(), kMainWidth, kMainHeight);
  EXPECT_TRUE(WaitForNoWindow(kSplashWidth, kSplashHeight)) << "the splash stayed";
  EXPECT_TRUE(WaitUntil([&] {
    const auto windows = Look();
    return std::none_of(windows.begin(), windows.end(), [](const Window& w) { return w.Is("DIALOG"); });
  }));
  EXPECT_EQ(TipFile(), "off\r\n");
  EXPECT_TRUE(WaitUntil([&] { return site_.Hits(kLobby) >= 1; })) << "the lobby was never asked for";
  EXPECT_TRUE(WaitForPage(*main)) << "the lobby never showed";
  {
    std::lock_guard lock(logMutex_);
    EXPECT_NE(requests_.find(std::string("GET ") + kLobby + " 200 Accept-Language: zh-CN,zh;q=0.9"), std::string::npos)
        << "the lobby was not asked for as a Chinese client";
  }
  EXPECT_TRUE(WaitForTrayIcon()) << "no icon in the notification area";

  program_->Signal(SIGTERM);
  EXPECT_EQ(ProgramExit(), 0);

  // The second run goes straight to the lobby.
  seen_.clear();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto again = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(again) << "no main window on the second run";
  EXPECT_TRUE(WaitForPage(*again));
  EXPECT_TRUE(std::none_of(seen_.begin(), seen_.end(), [](const Window& w) { return w.Is("DIALOG"); })) << "the tip came again";
  EXPECT_EQ(TipFile(), "off\r\n");
  program_->Signal(SIGTERM);
  EXPECT_EQ(ProgramExit(), 0);
}

TEST_F(Journey, MinimisingToTheTrayExplainsItOnceAndRestoresTheSameMode) {
  WriteTipFile("off\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  const auto icon = WaitForTrayIcon();
  ASSERT_TRUE(icon) << "no icon in the notification area";

  ASSERT_TRUE(HoverUntilLit(*main, kTrayIcon, kTrayIcon)) << "the tray icon did not light up";
  ClickOn(*main, kTrayIcon);
  ASSERT_TRUE(WaitForNoWindow(kMainWidth, kMainHeight)) << "the main window stayed";
  const auto tip = WaitForWindow(kTipWidth, kTipHeight);
  ASSERT_TRUE(tip) << "no tray tip";
  ExpectToolWindow(*tip);
  EXPECT_TRUE(CentredIn(tip->place, ScreenRect())) << tip->place;

  ClickOn(*tip, kTipDismissWord);
  EXPECT_TRUE(WaitForNoWindow(kTipWidth, kTipHeight)) << "the tip stayed";
  EXPECT_TRUE(WaitUntil([&] { return TipFile() == "on\r\n"; })) << TipFile();
  seen_.clear();

  desk_->Click(icon->CentreX(), icon->CentreY());
  const auto restored = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(restored) << "a click on the tray icon did not bring the window back";
  EXPECT_EQ(restored->place, main->place);

  // Once dismissed, the tip stays away: had it been shown, it would still be there once the
  // window is back, since only its own word hides it.
  ASSERT_TRUE(HoverUntilLit(*restored, kTrayIcon, kTrayIcon));
  ClickOn(*restored, kTrayIcon);
  ASSERT_TRUE(WaitForNoWindow(kMainWidth, kMainHeight));
  desk_->Click(icon->CentreX(), icon->CentreY());
  ASSERT_TRUE(WaitForWindow(kMainWidth, kMainHeight));
  EXPECT_TRUE(WaitForNoWindow(kTipWidth, kTipHeight));
  EXPECT_EQ(TipFile(), "on\r\n");

  // Compact mode survives the trip to the tray.
  desk_->DoubleClick(main->place.x + kTitleBackgroundX, main->place.y + kTitleBackgroundY);
  const auto compact = WaitForWindow(kCompactWidth, kCompactHeight);
  ASSERT_TRUE(compact) << "a double-click on the title bar did not make the window compact";
  ExpectMainWindow(*compact, ScreenRect(), kCompactWidth, kCompactHeight);
  ClickOn(*compact, kCompactTrayIcon);
  ASSERT_TRUE(WaitForNoWindow(kCompactWidth, kCompactHeight)) << "the compact window stayed";
  desk_->Click(icon->CentreX(), icon->CentreY());
  const auto back = WaitForWindow(kCompactWidth, kCompactHeight);
  ASSERT_TRUE(back) << "the window did not come back compact";
  EXPECT_EQ(back->place, compact->place);
  EXPECT_FALSE(EverSeen(kTipWidth, kTipHeight)) << "the tip came back";
  EXPECT_EQ(TipFile(), "on\r\n");
}

TEST_F(Journey, TrayMenuOpensTheHomePageRestoresAndCloses) {
  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  const auto icon = WaitForTrayIcon();
  ASSERT_TRUE(icon);

  ASSERT_TRUE(HoverUntilLit(*main, kTrayIcon, kTrayIcon));
  ClickOn(*main, kTrayIcon);
  ASSERT_TRUE(WaitForNoWindow(kMainWidth, kMainHeight));

  desk_->Click(icon->CentreX(), icon->CentreY(), 3);
  const auto menu = WaitForWindow(kMenuWidth, kMenuHeight);
  ASSERT_TRUE(menu) << "a right click on the tray icon showed no menu";
  ExpectToolWindow(*menu);
  EXPECT_TRUE(CentredIn(menu->place, ScreenRect())) << menu->place;

  ClickOn(*menu, kMenuHome);
  EXPECT_TRUE(WaitForOpened(SiteRoot()) || WaitForOpened(SiteRoot() + "/")) << "opened: " << Read(root_ / "opened.txt");
  EXPECT_TRUE(WaitForWindow(kMenuWidth, kMenuHeight)) << "the menu went away";

  ClickOn(*menu, kMenuRestore);
  const auto restored = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(restored) << "还原 did not bring the window back";
  EXPECT_EQ(restored->place, main->place);
  EXPECT_TRUE(WaitForNoWindow(kMenuWidth, kMenuHeight)) << "the menu stayed";

  ASSERT_TRUE(HoverUntilLit(*restored, kTrayIcon, kTrayIcon));
  ClickOn(*restored, kTrayIcon);
  ASSERT_TRUE(WaitForNoWindow(kMainWidth, kMainHeight));
  desk_->Click(icon->CentreX(), icon->CentreY(), 3);
  const auto again = WaitForWindow(kMenuWidth, kMenuHeight);
  ASSERT_TRUE(again);
  ClickOn(*again, kMenuClose);
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_TRUE(desk_->TrayIconsOf(program_->Pid()).empty()) << "an icon was left in the notification area";
  EXPECT_EQ(desk_->TrayerTree().find("\"zolvue\""), std::string::npos) << desk_->TrayerTree();
  EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(Journey, AboutOpensFromItsWordAndItsHighlightAndHandsTheHomePageToTheBrowser) {
  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitForTrayIcon());

  struct Way {
    const char* name;
    int x;  // where to click, in the main window's pixels
    int y;
  };
  const Way ways[] = {
      {"the word", kAboutWord.x + 40, kAboutWord.y + 14},
      {"its highlight", kAboutHighlight.x + 8, kAboutHighlight.y + 6},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(HoverUntilLit(*main, {kAboutWord.x + 40, kAboutWord.y + 14, 0, 0}, kAboutHighlightFoot)) << "the word did not light up";
    desk_->Click(main->place.x + way.x, main->place.y + way.y);
    const auto about = WaitForWindow(kAboutWidth, kAboutHeight);
    ASSERT_TRUE(about) << "no About window";
    ExpectToolWindow(*about);
    EXPECT_TRUE(CentredIn(about->place, main->place)) << about->place << " on " << main->place;

    const auto opened = Opened().size();
    desk_->Click(about->place.x + kAboutWidth / 2, about->place.y + kAboutAddressY);
    EXPECT_TRUE(WaitUntil([&] { return Opened().size() > opened; })) << "the address went nowhere";
    const auto now = Opened();
    ASSERT_FALSE(now.empty());
    EXPECT_TRUE(now.back() == SiteRoot() || now.back() == SiteRoot() + "/") << now.back();
    EXPECT_TRUE(WaitForWindow(kAboutWidth, kAboutHeight)) << "About went away";

    ClickOn(*about, kAboutOk);
    EXPECT_TRUE(WaitForNoWindow(kAboutWidth, kAboutHeight)) << "确定 left About open";
    EXPECT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == main->id; })) << "the main window is not in front";
    // Nothing but the notification area may stand above it.
    const auto stacking = desk_->Stacking();
    const auto trayHost = desk_->TrayHostWindows();
    const auto above = std::find(stacking.begin(), stacking.end(), main->id);
    ASSERT_NE(above, stacking.end());
    for (auto it = std::next(above); it != stacking.end(); ++it)
      EXPECT_NE(std::find(trayHost.begin(), trayHost.end(), *it), trayHost.end()) << "window " << *it << " is above the main window";
    EXPECT_TRUE(WaitForWindow(kMainWidth, kMainHeight));
  }
}

TEST_F(Journey, ExitAsksFirstAndNoKeepsEverything) {
  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitForTrayIcon());

  ASSERT_TRUE(HoverUntilLit(*main, kExitIcon, kExitIcon)) << "the exit icon did not light up";
  ClickOn(*main, kExitIcon);
  auto box = WaitForDialog();
  ASSERT_TRUE(box) << "no question";
  EXPECT_EQ(box->name, "Zolvue");
  EXPECT_EQ(box->transientFor, main->id) << "the question does not belong to the main window";
  ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == box->id; }));
  desk_->Key("Escape");
  EXPECT_TRUE(WaitUntil([&] {
    const auto windows = Look();
    return std::none_of(windows.begin(), windows.end(), [](const Window& w) { return w.Is("DIALOG"); });
  })) << "Escape left the question open";
  EXPECT_TRUE(program_->Running());
  EXPECT_TRUE(WaitForWindow(kMainWidth, kMainHeight));
  EXPECT_EQ(desk_->TrayIconsOf(program_->Pid()).size(), 1u);

  ASSERT_TRUE(HoverUntilLit(*main, kExitIcon, kExitIcon));
  ClickOn(*main, kExitIcon);
  box = WaitForDialog();
  ASSERT_TRUE(box);
  ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == box->id; }));
  desk_->Key("Return");
  EXPECT_EQ(ProgramExit(), 0);
}

// A page that raises dialogs without end keeps nothing from the title bar's exit: the exit
// question comes over the page's dialog, and yes ends the program without waiting for the page.
TEST_F(Journey, ExitWorksWhileAPageRaisesDialogsWithoutEnd) {
  const OwnService service([](httplib::Server& pages) {
    pages.Get(R"(/.*\.html)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body><script>setTimeout(() => { for (;;) alert('again'); }, 300);</script></body></html>", "text/html");
    });
  });
  ASSERT_TRUE(service.Serving());

  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram(service.Root()));
  const auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  const auto pageDialog = WaitForDialog();
  ASSERT_TRUE(pageDialog) << "the page raised no dialog";

  ASSERT_TRUE(HoverUntilLit(*main, kExitIcon, kExitIcon)) << "the exit icon did not light up";
  ClickOn(*main, kExitIcon);
  std::optional<Window> question;
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& w : Look())
      if (w.Is("DIALOG") && w.id != pageDialog->id && desk_->ActiveWindow() == w.id) question = w;
    return question.has_value();
  })) << "no exit question came to the front";
  desk_->Key("Return");
  EXPECT_EQ(ProgramExit(), 0);
}

// Every box the program shows answers the keys as a box of any program does: Return and the
// keypad's Enter press the default button, Space the focused one (the default as the box comes
// up; in a prompt's field it types a space), Esc says no. One run per key goes through all of them
// in the order a user meets them: the update question on the splash, the first-run note, a page's
// alert, confirm and prompt, and the exit question.
class BoxKeys : public Journey {
 protected:
  // The page raises its three boxes at the user's first click, each once the service has heard of
  // the one before (a box holds up the page's requests too).
  static constexpr const char* kAsker = R"(<html><head><meta charset="utf-8"></head><body style="height: 2000px">大厅<script>
const say = (what) => fetch('/answer?' + encodeURIComponent(what));
let asked = false;
document.addEventListener('click', async () => {
  if (asked) return;
  asked = true;
  alert('提示');
  await say('alert');
  await say('confirm ' + confirm('要继续吗？'));
  await say('prompt ' + prompt('名字？', 'default'));
});
</script></body></html>)";

  void SetUp() override {
    Journey::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The service offers an update, so the splash asks its question.
    service_.emplace(
        [this](httplib::Server& pages) {
          pages.Get(kLobby, [](const httplib::Request&, httplib::Response& res) { res.set_content(kAsker, "text/html"); });
          pages.Get("/answer", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(answersMutex_);
            answers_.push_back(req.params.empty() ? std::string() : req.params.begin()->first);
            res.set_content("", "text/plain");
          });
        },
        "qorvav12");
    ASSERT_TRUE(service_->Serving());
  }

  std::vector<std::string> Answers() {
    std::lock_guard lock(answersMutex_);
    return answers_;
  }
  bool WaitForAnswer(const std::string& answer) {
    return WaitUntil([&] {
      const auto answers = Answers();
      return std::find(answers.begin(), answers.end(), answer) != answers.end();
    });
  }

  // A box other than `other` that has come up and has the keyboard.
  std::optional<Window> WaitForActiveBox(unsigned long other = 0) {
    std::optional<Window> box;
    WaitUntil([&] {
      box.reset();
      for (const auto& w : Look())
        if (w.Is("DIALOG") && w.id != other && desk_->ActiveWindow() == w.id) box = w;
      return box.has_value();
    });
    return box;
  }

  bool WaitForNoBox() {
    return WaitUntil([&] {
      const auto windows = Look();
      return std::none_of(windows.begin(), windows.end(), [](const Window& w) { return w.Is("DIALOG"); });
    });
  }

  // Goes through every box with `key`; the answers a yes (`Return`, `KP_Enter`, `space`) or a no
  // (`Escape`) gives.
  void EveryBoxWith(const std::string& key) {
    const bool yes = key != "Escape";
    ASSERT_NO_FATAL_FAILURE(StartProgram(service_->Root()));

    // The update question: the keys press the word the focus ring is on (Tab to 不更新, the
    // second); Esc is 不更新 at once.
    const auto splash = WaitForWindow(kSplashWidth, kSplashHeight);
    ASSERT_TRUE(splash) << "no splash";
    const Rect word = {splash->place.x + kSplashUpdateWord.x, splash->place.y + kSplashUpdateWord.y, kSplashUpdateWord.width, kSplashUpdateWord.height};
    ASSERT_TRUE(WaitForPixels(word, Purple)) << "更新 never showed";
    ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == splash->id; })) << "the splash does not have the keyboard";
    if (yes) {
      desk_->Key("Tab");
      desk_->Key("Tab");
    }
    desk_->Key(key);

    // The first-run note: whichever key, it is read.
    const auto note = WaitForActiveBox();
    ASSERT_TRUE(note) << "no first-run note came to the front";
    EXPECT_EQ(note->name, "Zolvue 提示");
    desk_->Key(key);
    EXPECT_TRUE(WaitForNoBox()) << key << " left the first-run note open";
    EXPECT_TRUE(WaitUntil([&] { return TipFile() == "off\r\n"; }));
    EXPECT_TRUE(Opened().empty()) << "the update was taken";

    // The page's own boxes, raised at a click in the page.
    const auto main = WaitForWindow(kMainWidth, kMainHeight);
    ASSERT_TRUE(main) << "no main window";
    ASSERT_TRUE(WaitForPage(*main)) << "the lobby never showed";
    const Rect page = {kPagePatch.x + 200, kPagePatch.y + 200, 8, 8};
    ClickOn(*main, page);
    auto box = WaitForActiveBox();
    ASSERT_TRUE(box) << "the alert did not come to the front";
    desk_->Key(key);
    ASSERT_TRUE(WaitForAnswer("alert")) << key << " did not answer the alert";
    box = WaitForActiveBox(box->id);
    ASSERT_TRUE(box) << "the confirm box did not come to the front";
    desk_->Key(key);
    ASSERT_TRUE(WaitForAnswer(yes ? "confirm true" : "confirm false")) << key << " did not answer the confirm box as it should";
    box = WaitForActiveBox(box->id);
    ASSERT_TRUE(box) << "the prompt did not come to the front";
    desk_->Key(key);
    if (key == "space") {
      // In the field, Space is a space, as in any program; Return then gives what was typed.
      desk_->Key("Return");
      ASSERT_TRUE(WaitUntil([&] {
        const auto answers = Answers();
        return std::any_of(answers.begin(), answers.end(), [](const std::string& a) { return a.starts_with("prompt "); });
      })) << "the prompt was never answered";
      const auto answers = Answers();
      const auto prompt = *std::find_if(answers.begin(), answers.end(), [](const std::string& a) { return a.starts_with("prompt "); });
      EXPECT_NE(prompt.substr(7).find(' '), std::string::npos) << "Space did not type into the prompt's field: " << prompt;
    } else {
      ASSERT_TRUE(WaitForAnswer(yes ? "prompt default" : "prompt null")) << key << " did not answer the prompt as it should";
    }
    ASSERT_TRUE(WaitForNoBox());

    // The exit question.
    ASSERT_TRUE(HoverUntilLit(*main, kExitIcon, kExitIcon)) << "the exit icon did not light up";
    ClickOn(*main, kExitIcon);
    ASSERT_TRUE(WaitForActiveBox()) << "the exit question did not come to the front";
    desk_->Key(key);
    if (yes) {
      EXPECT_EQ(ProgramExit(), 0) << key << " did not end the program";
      return;
    }
    EXPECT_TRUE(WaitForNoBox()) << "Escape left the exit question open";
    EXPECT_TRUE(program_->Running());
    ASSERT_TRUE(AnswerExitYes(*main));
    EXPECT_EQ(ProgramExit(), 0);
  }

  std::optional<OwnService> service_;
  std::mutex answersMutex_;
  std::vector<std::string> answers_;
};

TEST_F(BoxKeys, ReturnSaysYesInEveryBox) { EveryBoxWith("Return"); }
TEST_F(BoxKeys, TheKeypadsEnterSaysYesInEveryBox) { EveryBoxWith("KP_Enter"); }
TEST_F(BoxKeys, SpacePressesTheFocusedButtonInEveryBox) { EveryBoxWith("space"); }
TEST_F(BoxKeys, EscapeSaysNoInEveryBox) { EveryBoxWith("Escape"); }

// A page held up by a script that never ends, or by dialogs without end, gives way to the user's
// next choice within seconds: F5 reloads it, a category replaces it, and the held page does not
// come back in the category's place.
TEST_F(Journey, AHeldPageGivesWayToTheUsersNextChoice) {
  struct Held {
    const char* name;
    const char* script;
    bool dialogs;
  };
  const Held cases[] = {
      {"a script that never ends", "setTimeout(() => { for (;;) {} }, 300);", false},
      {"dialogs without end", "setTimeout(() => { for (;;) alert('again'); }, 300);", true},
  };
  for (const Held& held : cases) {
    SCOPED_TRACE(held.name);
    std::atomic<int> lobbies{0}, alive{0};
    const OwnService service([&](httplib::Server& pages) {
      pages.Get(kLobby, [&](const httplib::Request&, httplib::Response& res) {
        ++lobbies;
        res.set_content(std::string("<html><body><script>") + held.script + "</script></body></html>", "text/html");
      });
      // The listing tells the service it runs, which only a live page can.
      pages.Get("/zvrom/ty01.html", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>listing<script>fetch('/alive')</script></body></html>", "text/html");
      });
      pages.Get("/alive", [&](const httplib::Request&, httplib::Response& res) {
        ++alive;
        res.set_content("", "text/plain");
      });
    });
    ASSERT_TRUE(service.Serving());

    WriteTipFile("on\r\n");
    ASSERT_NO_FATAL_FAILURE(StartProgram(service.Root()));
    const auto main = WaitForWindow(kMainWidth, kMainHeight);
    ASSERT_TRUE(main);
    ASSERT_TRUE(WaitUntil([&] { return lobbies == 1; }));
    if (held.dialogs) {
      ASSERT_TRUE(WaitForDialog()) << "the page raised no dialog";
    } else {
      ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == main->id; }));
      desk_->Key("F5");
      EXPECT_TRUE(WaitUntil([&] { return lobbies == 2; })) << "F5 did not reload the held page";
    }
    const int lobbiesBefore = lobbies;

    ClickOn(*main, CategoryButton(1560));
    EXPECT_TRUE(WaitUntil([&] { return alive == 1; })) << "the category did not take the held page's place";
    EXPECT_TRUE(WaitUntil([&] {
      const auto windows = Look();
      return std::none_of(windows.begin(), windows.end(), [](const Window& w) { return w.Is("DIALOG"); });
    })) << "the held page's dialogs stayed";
    // F5 now reloads the listing: the held page did not come back in its place.
    ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == main->id; }));
    desk_->Key("F5");
    EXPECT_TRUE(WaitUntil([&] { return alive == 2; })) << "F5 did not reload the listing";
    EXPECT_EQ(lobbies, lobbiesBefore) << "the held page came back";

    ASSERT_TRUE(AnswerExitYes(*main));
    EXPECT_EQ(ProgramExit(), 0);
  }
}

TEST_F(Journey, ALoginSurvivesARestart) {
  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitUntil([&] { return site_.Logins().size() == 1; })) << "the lobby never logged the program in";
  const std::string login = "zolvue_login=" + site_.Logins().front();
  ASSERT_TRUE(WaitForPage(*main));

  // The program ends the way a user ends it.
  ASSERT_TRUE(AnswerExitYes(*main));
  ASSERT_EQ(ProgramExit(), 0);
  const std::size_t firstRun = site_.CookieHeaders(kLobby).size();

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(WaitUntil([&] { return site_.CookieHeaders(kLobby).size() > firstRun; })) << "the second run never asked for the lobby";
  const std::string sent = site_.CookieHeaders(kLobby)[firstRun];
  EXPECT_NE(sent.find(login), std::string::npos) << "sent: \"" << sent << "\", expected " << login;
  EXPECT_EQ(site_.Logins().size(), 1u) << "the site had to log the program in again";
  program_->Signal(SIGTERM);
  EXPECT_EQ(ProgramExit(), 0);
}

// What the program's pages keep on disk: the files under its storage folders, by name.
std::uintmax_t StoredBytes(const fs::path& profile) {
  std::uintmax_t bytes = 0;
  for (const char* storage : {"IndexedDB", "Service Worker"}) {
    std::error_code error;
    for (fs::recursive_directory_iterator file(profile / storage, error), end; !error && file != end; file.increment(error))
      if (file->is_regular_file(error)) bytes += file->file_size(error);
  }
  return bytes;
}

std::uintmax_t FreeRoom(const fs::path& folder) {
  std::error_code error;
  const auto space = fs::space(folder, error);
  return error ? 0 : space.available;
}

// A site stored a good deal, then the user's own files filled the disk to the last byte: started
// again, the program shows its lobby, logged in, as on any disk, and what the site stored is left
// for the user to decide on, since ending the lobby to free it would hold up the very page the user
// waits for. The disk is a small tmpfs over the program's data folder; mounting one needs root.
TEST_F(Journey, ARestartOnADiskTheUsersFilesFilledShowsTheLobbyLoggedIn) {
  const fs::path data = root_ / "home/.local/share";
  const std::string folder = data.string();
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=268435456") != 0) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  struct Unmount {
    std::string folder;
    ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{folder};

  std::atomic<int> lobbies{0};
  std::mutex cookiesMutex;
  std::vector<std::string> cookies;
  const OwnService service([&](httplib::Server& pages) {
    // The first lobby stores 32 MiB, as a site's page might, and logs the program in.
    pages.Get(kLobby, [&](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(cookiesMutex);
        cookies.push_back(req.get_header_value("Cookie"));
      }
      if (lobbies++ == 0) {
        res.set_header("Set-Cookie", "zolvue_login=kept; Path=/; Max-Age=2592000; SameSite=Lax");
        res.set_redirect("/store.html?mib=32");
        return;
      }
      res.set_content("<html><body style=\"background: white\">大厅</body></html>", "text/html");
    });
    pages.Get("/store.html", [](const httplib::Request&, httplib::Response& res) { res.set_content(*demo::pages::Hostile("storage"), "text/html"); });
    // The page's script is one of the demo's static files.
    pages.set_mount_point(std::string(demo::paths::kStaticPrefix), demo::DemoSite::DefaultRoot().string());
  });
  ASSERT_TRUE(service.Serving());

  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram(service.Root()));
  auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  const fs::path profile = data / "Zolvue/QtWebEngine/zolvue";
  ASSERT_TRUE(WaitUntil([&] { return StoredBytes(profile) >= (std::uintmax_t{32} << 20); }, 60s)) << "the site stored " << StoredBytes(profile);
  const std::uintmax_t stored = StoredBytes(profile);
  {
    // The user's own file, written until the disk takes not one byte more.
    const int users = ::open((data / "users-file").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(users, 0);
    const std::string block(1 << 16, 'u');
    for (const std::size_t size : {block.size(), std::size_t{4096}, std::size_t{1}})
      while (::write(users, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    ::close(users);
  }
  ASSERT_EQ(FreeRoom(data), 0u);
  ASSERT_TRUE(AnswerExitYes(*main));
  ASSERT_EQ(ProgramExit(), 0);

  seen_.clear();
  ASSERT_NO_FATAL_FAILURE(StartProgram(service.Root()));
  main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main) << "no main window on the full disk";
  EXPECT_TRUE(WaitForPage(*main)) << "the lobby never showed on the full disk";
  EXPECT_EQ(lobbies, 2) << "the lobby was loaded again";
  {
    std::lock_guard lock(cookiesMutex);
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_NE(cookies.back().find("zolvue_login=kept"), std::string::npos) << "the login was lost: " << cookies.back();
  }
  EXPECT_GE(StoredBytes(profile), stored * 9 / 10) << "the site's storage was cleared";
  program_->Signal(SIGTERM);
  EXPECT_EQ(ProgramExit(), 0);
}

TEST_F(Journey, AnOfferedUpdateSendsTheUserToTheDownloadPage) {
  WriteTipFile("on\r\n");
  site_.SetVersionState(demo::VersionState::Other);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto splash = WaitForWindow(kSplashWidth, kSplashHeight);
  ASSERT_TRUE(splash) << "no splash";
  ExpectToolWindow(*splash);
  const Rect word = {splash->place.x + kSplashUpdateWord.x, splash->place.y + kSplashUpdateWord.y, kSplashUpdateWord.width, kSplashUpdateWord.height};
  ASSERT_TRUE(WaitForPixels(word, Purple)) << "更新 never showed";
  desk_->Click(word.CentreX(), word.CentreY());

  EXPECT_EQ(ProgramExit(), 0);
  // The user's browser is started, not waited for: it may write after the program has gone.
  EXPECT_TRUE(WaitForOpened(SiteRoot() + "/zvdl.html"));
  EXPECT_EQ(Opened(), std::vector<std::string>{SiteRoot() + "/zvdl.html"});
  EXPECT_FALSE(EverSeen(kMainWidth, kMainHeight)) << "the main window showed";
  // The lobby loads unseen while the version is checked, once at most.
  EXPECT_LE(site_.Hits(kLobby), 1u);
  EXPECT_EQ(site_.Hits("/zvpcs.asp"), 1u);
}

TEST_F(Journey, ASecondStartBringsTheMainWindowBackFromTheTrayAndLeaves) {
  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitForTrayIcon());
  ASSERT_TRUE(HoverUntilLit(*main, kTrayIcon, kTrayIcon));
  ClickOn(*main, kTrayIcon);
  ASSERT_TRUE(WaitForNoWindow(kMainWidth, kMainHeight));

  auto second = StartAnother();
  ASSERT_TRUE(second);
  const auto restored = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(restored) << "the running program did not come back from the tray";
  EXPECT_EQ(second->WaitForExit(30000), 0);
  EXPECT_EQ(restored->place, main->place);
  EXPECT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == restored->id; })) << "the window came back without the keyboard";
  EXPECT_EQ(Windows().size(), 1u) << Describe(Windows());
  EXPECT_EQ(desk_->TrayIconsOf(program_->Pid()).size(), 1u);
  EXPECT_EQ(site_.Hits("/zvpcs.asp"), 1u) << "the second start checked the version itself";
  EXPECT_EQ(site_.Hits(kLobby), 1u);
  EXPECT_TRUE(program_->Running());
}

TEST_F(Journey, ASecondStartBringsTheOpenWindowInFrontOfAnotherProgram) {
  if (!testing_support::ToolsInstalled({"xmessage"})) GTEST_SKIP() << "needs xmessage (x11-utils)";
  const struct {
    const char* name;
    demo::VersionState state;
    int width;
    int height;
  } cases[] = {
      {"the splash while it checks", demo::VersionState::Hang, kSplashWidth, kSplashHeight},
      {"the main window", demo::VersionState::Current, kMainWidth, kMainHeight},
  };
  WriteTipFile("on\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site_.SetVersionState(c.state);
    const auto earlierChecks = site_.Hits("/zvpcs.asp");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const auto ours = WaitForWindow(c.width, c.height);
    ASSERT_TRUE(ours);
    // The splash shows before its question reaches the service.
    ASSERT_TRUE(WaitUntil([&] { return site_.Hits("/zvpcs.asp") == earlierChecks + 1; }));
    ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == ours->id; }));

    // Another program's window over ours, with the keyboard.
    auto other =
        ChildProcess::Start({.argv = {"xmessage", "-geometry", "1100x900+90+62", "another program"}, .environment = {"DISPLAY=" + session_->Display()}});
    ASSERT_TRUE(other);
    unsigned long otherId = 0;
    ASSERT_TRUE(WaitUntil([&] {
      const auto active = desk_->ActiveWindow();
      otherId = active != ours->id ? active : 0;
      return otherId != 0;
    })) << "the other program never took the keyboard";
    const auto above = [&](unsigned long upper, unsigned long lower) {
      const auto stacking = desk_->Stacking();
      const auto u = std::find(stacking.begin(), stacking.end(), upper), l = std::find(stacking.begin(), stacking.end(), lower);
      return u != stacking.end() && l != stacking.end() && u > l;
    };
    ASSERT_TRUE(WaitUntil([&] { return above(otherId, ours->id); }));

    const auto versionChecks = site_.Hits("/zvpcs.asp");
    auto second = StartAnother();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->WaitForExit(30000), 0);
    EXPECT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == ours->id; })) << "active: " << desk_->ActiveWindow();
    EXPECT_TRUE(WaitUntil([&] { return above(ours->id, otherId); })) << "ours stayed behind";
    EXPECT_EQ(Windows().size(), 1u) << Describe(Windows());
    EXPECT_EQ(site_.Hits("/zvpcs.asp"), versionChecks);

    program_->Signal(SIGTERM);
    EXPECT_EQ(ProgramExit(), 0);
  }
}

TEST_F(Journey, BrowserKeysAndSideButtonsFromTheRealKeyboardAndMouseActOnThePage) {
  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const auto main = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitForPage(*main));
  ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == main->id; }));
  const Rect page = {main->place.x, main->place.y + 104, kMainWidth, 520};
  const auto awayFromThePage = [&] { desk_->MoveTo(main->place.x + kTitleBackgroundX, main->place.y + kTitleBackgroundY); };
  // The page as it stands once it has settled: two grabs in a row alike.
  const auto settled = [&]() -> std::optional<Pixels> {
    std::optional<Pixels> last, now;
    WaitUntil([&] {
      last = std::exchange(now, desk_->Grab(page));
      return last && now && last->rgb == now->rgb && !now->All(Black);
    });
    return now;
  };
  const auto showsAgain = [&](const std::optional<Pixels>& wanted) {
    return WaitUntil([&] {
      const auto now = desk_->Grab(page);
      return now && wanted && now->rgb == wanted->rgb;
    });
  };

  ClickOn(*main, CategoryButton(1560));
  ASSERT_TRUE(WaitUntil([&] { return site_.Hits("/zvrom/ty01.html") == 1; }));
  awayFromThePage();
  const auto first = settled();
  ClickOn(*main, CategoryButton(2400));
  ASSERT_TRUE(WaitUntil([&] { return site_.Hits("/zvrom/ty02.html") == 1; }));
  awayFromThePage();
  const auto second = settled();
  ASSERT_TRUE(first && second);
  ASSERT_NE(first->rgb, second->rgb) << "the two listings look alike";

  desk_->Key("F5");
  EXPECT_TRUE(WaitUntil([&] { return site_.Hits("/zvrom/ty02.html") == 2; })) << "F5 did not reload";
  desk_->Key("alt+Left");
  EXPECT_TRUE(showsAgain(first)) << "Alt+Left did not go back";
  desk_->Key("alt+Right");
  EXPECT_TRUE(showsAgain(second)) << "Alt+Right did not go forward";

  // The side buttons over the page, and over the title bar.
  const auto sideButton = [&](int x, int y, int button) {
    desk_->Click(x, y, button);
    awayFromThePage();
  };
  sideButton(page.CentreX(), page.CentreY(), 8);
  EXPECT_TRUE(showsAgain(first)) << "the back button over the page did not go back";
  sideButton(page.CentreX(), page.CentreY(), 9);
  EXPECT_TRUE(showsAgain(second)) << "the forward button over the page did not go forward";
  sideButton(main->place.x + kTitleBackgroundX, main->place.y + kTitleBackgroundY, 8);
  EXPECT_TRUE(showsAgain(first)) << "the back button over the title bar did not go back";
  EXPECT_EQ(Windows().front().place, main->place) << "the press moved the window";
  sideButton(main->place.x + kTitleBackgroundX, main->place.y + kTitleBackgroundY, 9);
  EXPECT_TRUE(showsAgain(second));

  // Zoom, as the keys are typed on a common keyboard: plus is Shift with the equals key. The
  // page is zoomed, not loaded again.
  const auto loads = site_.Hits("/zvrom/ty02.html");
  const struct {
    const char* keys;
    bool unzoomed;
  } zooms[] = {{"ctrl+plus", false}, {"ctrl+minus", true}, {"ctrl+equal", false}, {"ctrl+0", true}, {"ctrl+minus", false}, {"ctrl+0", true}};
  for (const auto& z : zooms) {
    desk_->Key(z.keys);
    if (z.unzoomed) {
      EXPECT_TRUE(showsAgain(second)) << z.keys;
    } else {
      EXPECT_TRUE(WaitUntil([&] {
        const auto now = settled();
        return now && now->rgb != second->rgb;
      })) << z.keys
          << " did not zoom";
    }
  }
  EXPECT_EQ(site_.Hits("/zvrom/ty02.html"), loads);
}

TEST_F(Journey, AFileAPageOffersIsSavedInTheDesktopsDownloadFolderAndTheTraySaysSo) {
  // The desktop names its download folder; Qt reads it from the user's settings.
  const fs::path downloads = root_ / "home" / "影片下载";
  std::ofstream(root_ / "home/.config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/影片下载\"\n";
  // A service of the test's own whose lobby is a file to keep: the first page the main window
  // opens is a download.
  const std::string offered = "左悦 lobby.txt";
  const std::string contents = "kept, never opened\n";
  const OwnService service([&](httplib::Server& pages) {
    pages.Get("/zvtj.html", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html><body></body></html>", "text/html"); });
    pages.Get("/zvrom/zvplay.html", [&](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Disposition", "attachment; filename*=UTF-8''%E5%B7%A6%E6%82%A6%20lobby.txt");
      res.set_content(contents, "text/plain");
    });
  });
  ASSERT_TRUE(service.Serving());

  WriteTipFile("on\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram(service.Root()));
  ASSERT_TRUE(WaitForWindow(kMainWidth, kMainHeight));
  const auto icon = WaitForTrayIcon();
  ASSERT_TRUE(icon);
  EXPECT_TRUE(WaitUntil([&] { return Read(downloads / offered) == contents; })) << "nothing saved in " << downloads;
  // The message comes from the notification area: a balloon right by the icon.
  const auto byTheIcon = [&](const Window& w) {
    return w.Is("TOOLTIP") && std::abs(w.place.CentreX() - icon->CentreX()) < w.place.width && w.place.y < icon->y + icon->height + 40;
  };
  EXPECT_TRUE(WaitUntil([&] {
    const auto windows = Look();
    return std::any_of(windows.begin(), windows.end(), byTheIcon);
  })) << Describe(Windows())
      << " icon at " << *icon;
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(downloads)) saved.push_back(entry.path().filename().string());
  EXPECT_EQ(saved, std::vector<std::string>{offered});
  EXPECT_TRUE(Opened().empty()) << "the saved file was handed to another program";
}

// The processes that draw pages for the program: its descendants started as renderers.
std::vector<pid_t> RenderersOf(pid_t program) {
  std::vector<pid_t> found;
  // A renderer forked from the engine's zygote may carry its whole command in one argument.
  for (const auto& process : testing_support::Descendants(program))
    if (std::any_of(process.arguments.begin(), process.arguments.end(), [](const std::string& a) { return a.find("--type=renderer") != std::string::npos; }))
      found.push_back(process.pid);
  return found;
}

// A film on a desktop that has a session bus: a stand-in for the desktop's screen saver, which
// writes down who asks it to stay awake, and the media controls' side of the bus, driven with
// desktop_standins.py. The film's state is read back from what its page reports to the service.
class FilmJourney : public Journey {
 protected:
  static constexpr const char* kPlayer = "org.mpris.MediaPlayer2.zolvue";
  // Where the first film of the lobby and the player's picture are in the main window.
  static constexpr Rect kFirstFilm = {67, 419, 100, 100};
  static constexpr Rect kVideo = {443, 345, 100, 60};
  // The player page's 下载本片, the fifth button under the film, whose top shows at the foot of the
  // page; a link that turns into a download.
  static constexpr Rect kDownloadFilm = {502, 627, 20, 8};

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Journey::SetUp());
    if (IsSkipped()) return;
    if (!testing_support::ToolsInstalled({"dbus-daemon"}) || std::system("/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null") != 0)
      GTEST_SKIP() << "needs dbus-daemon and /usr/bin/python3 with python3-dbus and python3-gi (scripts/setup.sh installs them)";
    const fs::path socket = root_ / "runtime/bus";
    auto bus = ChildProcess::Start({.argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket.string()}});
    ASSERT_TRUE(bus);
    bus_.emplace(std::move(*bus));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(socket); })) << "the session bus did not start";
    busAddress_ = "unix:path=" + socket.string();
    auto screenSaver = ChildProcess::Start({.argv = {"/usr/bin/python3", testing_support::DesktopStandInsScript(), "screensaver", ScreenSaverLog().string()},
                                            .environment = {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_}});
    ASSERT_TRUE(screenSaver);
    screenSaver_.emplace(std::move(*screenSaver));
    ASSERT_TRUE(WaitUntil([&] { return Read(ScreenSaverLog()).starts_with("\"ready\"\n"); })) << "the screen saver did not start";
  }

  void TearDown() override {
    if (HasFailure()) {
      std::cerr << "--- screen saver:\n" << Read(ScreenSaverLog()) << "--- film reports:";
      for (const auto& r : site_.PlaybackReports()) std::cerr << " " << r.event << (r.paused ? "/paused@" : "/playing@") << r.time;
      std::cerr << "\n";
    }
    Journey::TearDown();
    screenSaver_.reset();
    bus_.reset();
  }

  fs::path ScreenSaverLog() const { return root_ / "screensaver.log"; }

  // The desktop's side of the bus: what desktop_standins.py printed, or nullopt when it failed.
  std::optional<std::string> Desktop(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", testing_support::DesktopStandInsScript()});
    const fs::path out = root_ / "desktop-bus.out";
    fs::remove(out);  // output is appended
    auto tool = ChildProcess::Start({.argv = args, .environment = {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_}, .outputFile = out.string()});
    if (!tool || tool->WaitForExit(30000) != 0) return std::nullopt;
    return Read(out);
  }

  // Inhibit and UnInhibit calls so far, and who is still keeping the screen awake.
  struct Inhibits {
    std::vector<std::string> askers;  // "application\treason" of each Inhibit, in order
    int held = 0;                     // Inhibits not yet released
  };
  Inhibits ScreenSaver() const {
    Inhibits inhibits;
    std::istringstream in(Read(ScreenSaverLog()));
    for (std::string line; std::getline(in, line);) {
      const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      const QString call = entry.value(QStringLiteral("call")).toString();
      if (call == QStringLiteral("Inhibit")) {
        inhibits.askers.push_back(
            (entry.value(QStringLiteral("application")).toString() + QLatin1Char('\t') + entry.value(QStringLiteral("reason")).toString()).toStdString());
        ++inhibits.held;
      } else if (call == QStringLiteral("UnInhibit")) {
        --inhibits.held;
      }
    }
    return inhibits;
  }
  bool WaitForAwake() {
    return WaitUntil([&] {
      const auto now = ScreenSaver();
      return now.held == 1 && now.askers.back() == "Zolvue\tVideo Wake Lock";
    });
  }
  bool WaitForReleased() {
    return WaitUntil([&] {
      const auto now = ScreenSaver();
      return !now.askers.empty() && now.held == 0;
    });
  }

  std::vector<std::string> Players() {
    std::vector<std::string> names;
    std::istringstream in(Desktop({"players"}).value_or(""));
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
  }
  // The film the player on the bus stands for; nullopt when there is no player.
  std::optional<std::string> TrackId() {
    const auto player = Desktop({"player", kPlayer});
    const std::string key = R"("mpris:trackid": ")";
    const auto at = player ? player->find(key) : std::string::npos;
    if (at == std::string::npos) return std::nullopt;
    return player->substr(at + key.size(), player->find('"', at + key.size()) - at - key.size());
  }
  bool WaitForPlayers(const std::vector<std::string>& wanted) {
    return WaitUntil([&] { return Players() == wanted; });
  }

  // The film as its page last reported it; waits for the report to match.
  std::optional<demo::DemoSite::PlaybackReport> LastReport() const {
    const auto reports = site_.PlaybackReports();
    if (reports.empty()) return std::nullopt;
    return reports.back();
  }
  bool WaitForFilm(const std::function<bool(const demo::DemoSite::PlaybackReport&)>& test) {
    return WaitUntil([&] {
      const auto report = LastReport();
      return report && test(*report);
    });
  }
  static bool Playing(const demo::DemoSite::PlaybackReport& r) { return !r.paused && r.event != "pause"; }
  static bool Paused(const demo::DemoSite::PlaybackReport& r) { return r.paused; }

  // From the lobby to the first film's player, and a click on its picture, as a person starts a
  // film. The page is ready once it has read the film's length.
  std::optional<Window> StartFilm() {
    WriteTipFile("on\r\n");
    StartProgram();
    auto main = WaitForWindow(kMainWidth, kMainHeight);
    if (!main || !WaitForPage(*main)) return std::nullopt;
    return PlayFilmOnPage(*main) ? main : std::nullopt;
  }
  // A report of this event among those after the first `since`.
  bool WaitForNewReport(std::size_t since, const std::string& event) {
    return WaitUntil([&] {
      const auto all = site_.PlaybackReports();
      return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(since, all.size())), all.end(), [&](const auto& r) { return r.event == event; });
    });
  }
  bool PlayFilmOnPage(const Window& main) {
    const auto reports = site_.PlaybackReports().size();
    ClickOn(main, kFirstFilm);
    if (!WaitForNewReport(reports, "firstframe")) return false;
    ClickOn(main, kVideo);
    return WaitForFilm(Playing);
  }

  std::optional<ChildProcess> bus_;
  std::optional<ChildProcess> screenSaver_;
};

TEST_F(FilmJourney, AFilmKeepsTheScreenAwakeUnderZolvuesNameAndTheDesktopsMediaControlsDriveIt) {
  const auto main = StartFilm();
  ASSERT_TRUE(main) << "the film did not start";
  EXPECT_TRUE(WaitForAwake()) << "the screen is not kept awake, or not under Zolvue's name";
  ASSERT_TRUE(WaitForPlayers({kPlayer})) << "not exactly one media player of Zolvue's on the bus";

  const auto player = Desktop({"player", kPlayer});
  ASSERT_TRUE(player);
  for (const char* expected : {R"("Identity": "Zolvue")", R"("DesktopEntry": "zolvue")", R"("CanRaise": true)", R"("xesam:title": "烈焰追击")",
                               R"(/films/poster.png")", R"("PlaybackStatus": "Playing")"})
    EXPECT_NE(player->find(expected), std::string::npos) << expected << " missing from " << *player;

  struct Step {
    std::vector<std::string> call;
    std::function<bool(const demo::DemoSite::PlaybackReport&)> then;
  };
  const Step steps[] = {
      {{"PlayPause"}, Paused},
      {{"PlayPause"}, Playing},
      {{"Pause"}, Paused},
      {{"Play"}, Playing},
      {{"Seek", "12000000"}, [](const auto& r) { return Playing(r) && r.time >= 12; }},
      {{"Stop"}, [](const auto& r) { return r.paused && r.time == 0; }},
      {{"Play"}, Playing},
  };
  for (const auto& step : steps) {
    auto call = step.call;
    call.insert(call.begin(), {"call", kPlayer});
    ASSERT_TRUE(Desktop(call)) << step.call.front();
    EXPECT_TRUE(WaitForFilm(step.then)) << step.call.front() << " did not act on the film";
  }

  // From the tray, Raise brings the window back.
  ASSERT_TRUE(HoverUntilLit(*main, kTrayIcon, kTrayIcon));
  ClickOn(*main, kTrayIcon);
  ASSERT_TRUE(WaitForNoWindow(kMainWidth, kMainHeight));
  ASSERT_TRUE(Desktop({"call", kPlayer, "Raise"}));
  const auto raised = WaitForWindow(kMainWidth, kMainHeight);
  ASSERT_TRUE(raised) << "Raise did not bring the main window back from the tray";
  EXPECT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == raised->id; }));

  // Leaving the film's page lets the screen sleep and takes the player off the bus.
  ASSERT_TRUE(WaitForAwake()) << "the film shown again does not keep the screen awake";
  ClickOn(*raised, CategoryButton(1560));
  ASSERT_TRUE(WaitUntil([&] { return site_.Hits("/zvrom/ty01.html") == 1; }));
  EXPECT_TRUE(WaitForReleased()) << "the screen is still kept awake after the page was left";
  EXPECT_TRUE(WaitForPlayers({})) << "the player stayed on the bus after the page was left";
}

TEST_F(FilmJourney, MediaKeysInTheWindowActOnTheFilmAndTheExitLetsTheScreenSleep) {
  const auto main = StartFilm();
  ASSERT_TRUE(main) << "the film did not start";
  ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == main->id; }));

  struct Press {
    const char* key;
    std::function<bool(const demo::DemoSite::PlaybackReport&)> then;
  };
  const Press presses[] = {
      {"XF86AudioPlay", Paused},
      {"XF86AudioPlay", Playing},
      {"XF86AudioPause", Paused},
      {"XF86AudioPlay", Playing},
      {"XF86AudioStop", [](const auto& r) { return r.paused && r.time == 0; }},
      {"XF86AudioPlay", Playing},
  };
  for (const auto& press : presses) {
    desk_->Key(press.key);
    EXPECT_TRUE(WaitForFilm(press.then)) << press.key << " did not act on the film";
  }

  ASSERT_TRUE(WaitForAwake());
  ASSERT_TRUE(AnswerExitYes(*main));
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_TRUE(WaitForReleased()) << "the screen is still kept awake after the program ended";
}

// A load that turns into a download is no new document: the film plays on, and stays the desktop's.
TEST_F(FilmJourney, ADownloadDuringTheFilmLeavesItsPlayerOnTheBusAndItsControlsActing) {
  const fs::path downloads = root_ / "home" / "影片下载";
  std::ofstream(root_ / "home/.config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/影片下载\"\n";
  const auto main = StartFilm();
  ASSERT_TRUE(main) << "the film did not start";
  ASSERT_TRUE(WaitForPlayers({kPlayer}));
  const auto track = TrackId();
  ASSERT_TRUE(track);

  ClickOn(*main, kDownloadFilm);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(downloads / "zolvue-101.webm") && site_.Hits("/zvrom/download/zolvue-101.webm") == 1; }))
      << "the film was not downloaded";
  // The load that became the download has ended (the file is there); nothing was forgotten then.
  EXPECT_TRUE(WaitUntil([&] { return Desktop({"player", kPlayer}).value_or("").find(R"("PlaybackStatus": "Playing")") != std::string::npos; }));
  EXPECT_EQ(Players(), std::vector<std::string>{kPlayer}) << "the player left the bus";
  EXPECT_EQ(TrackId(), track) << "the film the player stands for changed";
  EXPECT_TRUE(WaitForFilm(Playing)) << "the film stopped";

  // Its controls still reach the film, from the bus and from the keyboard.
  ASSERT_TRUE(Desktop({"call", kPlayer, "Pause"}));
  EXPECT_TRUE(WaitForFilm(Paused)) << "Pause did not act on the film";
  ASSERT_TRUE(Desktop({"call", kPlayer, "Play"}));
  EXPECT_TRUE(WaitForFilm(Playing)) << "Play did not act on the film";
  ASSERT_TRUE(WaitUntil([&] { return desk_->ActiveWindow() == main->id; }));
  desk_->Key("XF86AudioPause");
  EXPECT_TRUE(WaitForFilm(Paused)) << "the pause key did not act on the film";
  EXPECT_TRUE(WaitUntil([&] { return Desktop({"player", kPlayer}).value_or("").find(R"("PlaybackStatus": "Paused")") != std::string::npos; }));

  // A page of its own still takes the film away.
  ClickOn(*main, CategoryButton(1560));
  EXPECT_TRUE(WaitForPlayers({})) << "the player stayed on the bus after the page was left";
}

TEST_F(FilmJourney, ARendererThatDiesTakesItsFilmsHoldOnTheScreenAndItsPlayerWithIt) {
  const auto main = StartFilm();
  ASSERT_TRUE(main) << "the film did not start";
  ASSERT_TRUE(WaitForAwake());
  const auto trackBefore = TrackId();
  ASSERT_TRUE(trackBefore);
  const auto renderers = RenderersOf(program_->Pid());
  ASSERT_EQ(renderers.size(), 1u);
  ASSERT_EQ(kill(renderers.front(), SIGKILL), 0);
  EXPECT_TRUE(WaitForReleased()) << "the screen is still kept awake after the renderer died";
  // The page comes back by itself, and the engine may start its film again: the player that was
  // is gone either way.
  EXPECT_TRUE(WaitUntil([&] { return TrackId() != trackBefore; })) << "the player stayed on the bus after the renderer died";
  EXPECT_TRUE(WaitUntil([&] { return site_.Hits("/zvrom/play/101.html") == 2; })) << "the page did not come back";
}

}  // namespace
}  // namespace zolvue::journeys

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
