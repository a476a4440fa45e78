// What a page can make the program open or start, and what it can get of the user's machine, on
// the real engine against the demo service: only http and https pages, and nothing else.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <utility>

#include "platform/engine/popup_window.h"
#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "platform/web_address.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using testing_support::ClickElement;
using testing_support::DemoServer;
using testing_support::RunScript;
using testing_support::WaitUntil;

// Addresses no page may take the program to, one of each kind: a local file, a script, inline
// markup, other programs' schemes, a scheme the engine no longer speaks, and one nobody knows.
const QStringList kBadAddresses = {
    QStringLiteral("file:///etc/passwd"),         QStringLiteral("javascript:void(0)"), QStringLiteral("data:text/html,<p>made by the page</p>"),
    QStringLiteral("mailto:someone@example.com"), QStringLiteral("tel:+861012345678"),  QStringLiteral("ftp://127.0.0.1/"),
    QStringLiteral("x-zolvue-test:open?item=1"),
};

// Every address handed to the desktop for one of these schemes lands here, instead of starting
// whatever program claims it.
class DesktopHandOffs : public QObject {
  Q_OBJECT

 public:
  DesktopHandOffs() {
    for (const QString& scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~DesktopHandOffs() override {
    for (const QString& scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }

  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.append(url); }

 private:
  const QStringList kSchemes = {
      QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),          QStringLiteral("javascript"),
      QStringLiteral("data"), QStringLiteral("about"), QStringLiteral("blob"),          QStringLiteral("mailto"),
      QStringLiteral("tel"),  QStringLiteral("ftp"),   QStringLiteral("x-zolvue-test"), QStringLiteral("web+zolvue"),
  };
};

// Every load a page's main frame reports, in order.
class Loads : public QObject {
 public:
  explicit Loads(QWebEnginePage& page) {
    connect(&page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) { seen.append({info.status(), info.url()}); });
  }

  bool Succeeded(const QUrl& url) const { return seen.contains({QWebEngineLoadingInfo::LoadSucceededStatus, url}); }
  qsizetype EndedSince(qsizetype mark) const {
    return std::count_if(seen.begin() + mark, seen.end(), [](const auto& load) { return load.first != QWebEngineLoadingInfo::LoadStartedStatus; });
  }
  // Pages other than web ones the frame came to show.
  QList<QUrl> NonWebShown() const {
    QList<QUrl> shown;
    for (const auto& [status, url] : seen)
      if (status == QWebEngineLoadingInfo::LoadSucceededStatus && !IsWebAddress(url)) shown.append(url);
    return shown;
  }

  QList<std::pair<QWebEngineLoadingInfo::LoadStatus, QUrl>> seen;
};

// The ways a page can try to go somewhere: a click on a link, on a link to a new window, on a
// button that opens a window or moves the page by script, on a link the server redirects, and a
// frame the page adds.
enum class Way { Link, NewWindowLink, WindowOpen, ScriptNavigation, ServerRedirect, Frame };
constexpr Way kEveryWay[] = {Way::Link, Way::NewWindowLink, Way::WindowOpen, Way::ScriptNavigation, Way::ServerRedirect, Way::Frame};
// The ways that move the page itself.
constexpr Way kPageWays[] = {Way::Link, Way::ScriptNavigation, Way::ServerRedirect};

const char* Name(Way way) {
  switch (way) {
    case Way::Link:
      return "link";
    case Way::NewWindowLink:
      return "new-window link";
    case Way::WindowOpen:
      return "window.open";
    case Way::ScriptNavigation:
      return "script navigation";
    case Way::ServerRedirect:
      return "server redirect";
    case Way::Frame:
      return "frame";
  }
  return "?";
}

QString JsString(const QString& text) { return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1); }

// Puts a control made by the script expression `make` over the page's top-left corner, where a
// click surely lands on it; one control per id.
void AddControl(QWebEnginePage& page, const QString& id, int top, const QString& make) {
  RunScript(page, QStringLiteral("(() => { document.getElementById('%1')?.remove(); const e = %2; e.id = '%1'; e.textContent = '%1';"
                                 " e.style = 'position:fixed;left:0;top:%3px;width:160px;height:40px;display:block;z-index:2147483647;background:#fff';"
                                 " document.body.appendChild(e); })()")
                      .arg(id, make, QString::number(top)));
}

// The script expression that makes the control for `way` to `to`.
QString ControlFor(Way way, const QString& to) {
  const QString quoted = JsString(to);
  switch (way) {
    case Way::Link:
    case Way::ServerRedirect:
      return QStringLiteral("Object.assign(document.createElement('a'), {href: %1})").arg(quoted);
    case Way::NewWindowLink:
      return QStringLiteral("Object.assign(document.createElement('a'), {href: %1, target: '_blank'})").arg(quoted);
    case Way::WindowOpen:
      return QStringLiteral("Object.assign(document.createElement('button'), {onclick: () => window.open(%1)})").arg(quoted);
    case Way::ScriptNavigation:
      return QStringLiteral("Object.assign(document.createElement('button'), {onclick: () => { location.href = %1; }})").arg(quoted);
    case Way::Frame:
      return QStringLiteral("Object.assign(document.createElement('iframe'), {src: %1})").arg(quoted);
  }
  return {};
}

class PageSafetyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Stand-in camera and microphone, so that a page's request for them comes to the program
    // rather than failing for want of a device.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--use-fake-device-for-media-stream");
    engine = new WebEngine(QStringLiteral("page-safety-test"));
  }
  static void TearDownTestSuite() { delete std::exchange(engine, nullptr); }

  void SetUp() override {
    window.resize(1000, 700);
    browser = std::make_unique<WebEngineBrowser>(engine->Pages(), &window);
    browser->View()->setGeometry(0, 0, 1000, 700);
    window.show();
    loads = std::make_unique<Loads>(*browser->Page());
    ASSERT_TRUE(LoadAndWait(server.Url(QStringLiteral("/zvrom/zvplay.html"))));
  }
  void TearDown() override {
    for (auto* popup : engine->Popups()) delete popup;
    loads.reset();
    browser.reset();
  }

  bool LoadAndWait(const QString& address) {
    browser->Navigate(address);
    return WaitUntil([&] { return loads->Succeeded(QUrl(address)); });
  }
  QWebEngineView& View() { return *static_cast<QWebEngineView*>(browser->View()); }

  // The address `way` goes to for `to`: the server's redirect for that way, `to` for the rest.
  QString Target(Way way, const QString& to) const {
    return way == Way::ServerRedirect ? server.Url(QStringLiteral("/_demo/redirect?to=")) + QString::fromLatin1(QUrl::toPercentEncoding(to)) : to;
  }

  // Clicks a control that goes to `to` the given way in the page of `view`.
  void Try(QWebEngineView& view, Way way, const QString& to) {
    AddControl(*view.page(), QStringLiteral("probe"), 0, ControlFor(way, Target(way, to)));
    ClickElement(view, *view.page(), QStringLiteral("#probe"));
  }

  struct Outcome {
    QList<QUrl> handedOff;
    QList<QUrl> newWindows;
    QList<QUrl> nonWebShown;
    QUrl pageNow;
  };

  // Tries `way` to `to` in the page of `view`, then proves it over by what the page does next:
  // it opens a window on the site and moves itself to another site page. The page asks for
  // navigations and windows in the order it makes them, and the engine hands an address to the
  // desktop as it begins to go there; so once the later window and page have both arrived,
  // whatever the try would have opened has opened. A server's redirect comes back later than
  // that: it is waited for first.
  Outcome TryThenFollow(QWebEngineView& view, Loads& pageLoads, Way way, const QString& to) {
    const QList<PopupWindow*> before = engine->Popups();
    const qsizetype mark = pageLoads.seen.size();
    Try(view, way, to);
    if (way == Way::ServerRedirect) {
      EXPECT_TRUE(WaitUntil([&] { return pageLoads.EndedSince(mark) > 0; })) << "the redirect never came back";
      EXPECT_TRUE(pageLoads.seen.mid(mark).contains({QWebEngineLoadingInfo::LoadStartedStatus, QUrl(Target(way, to))}))
          << "the page never went to the redirect";
    }

    ++followUps;
    const QUrl nextWindow(server.Url(QStringLiteral("/zvrom/detail/101.html?after=%1").arg(followUps)));
    const QUrl nextPage(server.Url(QStringLiteral("/zvrom/ty01.html?after=%1").arg(followUps)));
    AddControl(*view.page(), QStringLiteral("after"), 50,
               QStringLiteral("Object.assign(document.createElement('button'), {onclick: () => { window.open(%1); location.href = %2; }})")
                   .arg(JsString(nextWindow.toString()), JsString(nextPage.toString())));
    ClickElement(view, *view.page(), QStringLiteral("#after"));
    PopupWindow* followUpWindow = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
      for (auto* popup : engine->Popups())
        if (popup->Page()->url() == nextWindow) followUpWindow = popup;
      return followUpWindow && pageLoads.Succeeded(nextPage);
    })) << "the follow-up never arrived";

    Outcome outcome;
    outcome.handedOff = std::exchange(handOffs.opened, {});
    for (auto* popup : engine->Popups()) {
      if (before.contains(popup) || popup == followUpWindow) continue;
      outcome.newWindows.append(popup->Page()->requestedUrl());
      delete popup;
    }
    delete followUpWindow;
    outcome.nonWebShown = pageLoads.NonWebShown();
    outcome.pageNow = view.page()->url();
    return outcome;
  }

  static WebEngine* engine;
  DesktopHandOffs handOffs;
  DemoServer server;
  QWidget window;
  std::unique_ptr<WebEngineBrowser> browser;
  std::unique_ptr<Loads> loads;
  int followUps = 0;
};

WebEngine* PageSafetyTest::engine = nullptr;

TEST(MayNavigate, ThePageGoesOnlyToWebAddressesAndItsFramesAlsoToWhatPagesMake) {
  const struct {
    const char* address;
    bool page;
    bool frame;
  } cases[] = {
      {"http://www.zolvue.com/zvrom/zvplay.html", true, true},
      {"HTTPS://WWW.ZOLVUE.COM/", true, true},
      {"http://127.0.0.1:8080/zvpcs.asp", true, true},
      {"about:blank", false, true},
      {"about:srcdoc", false, true},
      {"data:text/html,<p>hi</p>", false, true},
      {"blob:http://www.zolvue.com/5b8f0c57-1b0e-4fb2-9f3a-5e0a2ad0d9c1", false, true},
      {"about:config", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"mailto:someone@example.com", false, false},
      {"ftp://www.zolvue.com/", false, false},
      {"view-source:http://www.zolvue.com/", false, false},
      {"chrome://settings", false, false},
      {"qrc:/pictures/logo.svg", false, false},
      {"x-zolvue-test:open", false, false},
      {"http://", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    const QUrl url(QString::fromUtf8(c.address));
    EXPECT_EQ(MayNavigate(url, true), c.page) << c.address;
    EXPECT_EQ(MayNavigate(url, false), c.frame) << c.address;
  }
}

TEST_F(PageSafetyTest, NoWayToABadAddressOpensAnythingOrReachesTheDesktop) {
  for (const QString& address : kBadAddresses) {
    for (const Way way : kEveryWay) {
      SCOPED_TRACE(Name(way) + std::string(" to ") + address.toStdString());
      const Outcome outcome = TryThenFollow(View(), *loads, way, address);
      EXPECT_EQ(outcome.handedOff, QList<QUrl>{});
      EXPECT_EQ(outcome.newWindows, QList<QUrl>{});
      EXPECT_EQ(outcome.nonWebShown, QList<QUrl>{});
      EXPECT_TRUE(IsWebAddress(outcome.pageNow)) << outcome.pageNow.toString().toStdString();
    }
  }
}

TEST_F(PageSafetyTest, NoWayToABadAddressOpensAnythingFromAPopupEither) {
  AddControl(*browser->Page(), QStringLiteral("open"), 0, ControlFor(Way::WindowOpen, server.Url(QStringLiteral("/zvrom/detail/102.html"))));
  ClickElement(View(), *browser->Page(), QStringLiteral("#open"));
  ASSERT_TRUE(WaitUntil([&] { return engine->Popups().size() == 1; }));
  PopupWindow* popup = engine->Popups().first();
  Loads popupLoads(*popup->Page());
  ASSERT_TRUE(WaitUntil(
      [&] { return popup->Page()->url().path() == QStringLiteral("/zvrom/detail/102.html") && !popupLoads.seen.isEmpty() && popupLoads.EndedSince(0) > 0; }));

  for (const QString& address : kBadAddresses) {
    for (const Way way : kPageWays) {
      SCOPED_TRACE(Name(way) + std::string(" to ") + address.toStdString());
      const Outcome outcome = TryThenFollow(*popup->View(), popupLoads, way, address);
      EXPECT_EQ(outcome.handedOff, QList<QUrl>{});
      EXPECT_EQ(outcome.newWindows, QList<QUrl>{});
      EXPECT_EQ(outcome.nonWebShown, QList<QUrl>{});
      EXPECT_TRUE(IsWebAddress(outcome.pageNow)) << outcome.pageNow.toString().toStdString();
    }
  }
}

// Where the engine is allowed to hand unknown schemes to the desktop, it still asks the page
// first, and the page says no.
TEST_F(PageSafetyTest, ThePageRefusesOtherProgramsSchemesEvenWhereTheEngineWouldHandThemOn) {
  browser->Page()->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
  for (const QString& address : {QStringLiteral("mailto:someone@example.com"), QStringLiteral("x-zolvue-test:open?item=1")}) {
    for (const Way way : kPageWays) {
      SCOPED_TRACE(Name(way) + std::string(" to ") + address.toStdString());
      EXPECT_EQ(TryThenFollow(View(), *loads, way, address).handedOff, QList<QUrl>{});
    }
  }
}

TEST_F(PageSafetyTest, WebAddressesStillOpenEveryWay) {
  int tries = 0;
  for (const Way way : kEveryWay) {
    if (way == Way::Frame) continue;
    SCOPED_TRACE(Name(way));
    const QUrl to(server.Url(QStringLiteral("/zvrom/ty02.html?try=%1").arg(++tries)));
    Try(View(), way, to.toString());
    if (way == Way::NewWindowLink || way == Way::WindowOpen) {
      EXPECT_TRUE(WaitUntil([&] { return engine->Popups().size() == 1 && engine->Popups().first()->Page()->url() == to; }));
      for (auto* popup : engine->Popups()) delete popup;
    } else {
      EXPECT_TRUE(WaitUntil([&] { return loads->Succeeded(to); }));
      EXPECT_EQ(browser->Page()->url(), to);
    }
    EXPECT_EQ(handOffs.opened, QList<QUrl>{});
  }
}

// Players and embeds put what they make into frames: empty ones, inline markup, data: and blob:
// documents. Those still load, beside frames from the site.
TEST_F(PageSafetyTest, FramesStillHoldWhatPagesMakeForThemselves) {
  RunScript(*browser->Page(), QStringLiteral(R"((() => {
    window.framesSaid = [];
    addEventListener('message', e => window.framesSaid.push(e.data));
    const say = word => '<script>parent.postMessage("' + word + '", "*")</' + 'script>';
    // Set before the frame goes in: an empty frame has loaded by the time it is in the page.
    const frame = props => document.body.appendChild(Object.assign(document.createElement('iframe'), props));
    frame({src: 'data:text/html,' + encodeURIComponent(say('data'))});
    frame({src: URL.createObjectURL(new Blob([say('blob')], {type: 'text/html'}))});
    frame({srcdoc: say('srcdoc')});
    frame({src: 'about:blank', onload: e => window.framesSaid.push(e.target.contentDocument.URL)});
    frame({src: '/zvrom/ty03.html', onload: e => window.framesSaid.push('site ' + e.target.contentDocument.location.pathname)});
  })())"));
  const QStringList expected = {QStringLiteral("about:blank"), QStringLiteral("blob"), QStringLiteral("data"), QStringLiteral("site /zvrom/ty03.html"),
                                QStringLiteral("srcdoc")};
  QStringList said;
  EXPECT_TRUE(WaitUntil([&] {
    said = RunScript(*browser->Page(), QStringLiteral("window.framesSaid")).toStringList();
    said.sort();
    return said == expected;
  })) << said.join(QStringLiteral(", ")).toStdString();
}

// A file dropped on the page, or any other address put into the browser that is not a web one,
// is not shown either.
TEST_F(PageSafetyTest, TheBrowserLoadsNoOtherAddressItIsGiven) {
  for (const char* address : {"file:///etc/passwd", "data:text/html,<p>hi</p>", "view-source:file:///etc/passwd", "qrc:/pictures/logo.svg"}) {
    SCOPED_TRACE(address);
    const qsizetype mark = loads->seen.size();
    browser->Navigate(QString::fromUtf8(address));
    EXPECT_TRUE(WaitUntil([&] { return loads->EndedSince(mark) > 0; }));
    EXPECT_EQ(loads->NonWebShown(), QList<QUrl>{});
    EXPECT_TRUE(IsWebAddress(browser->Page()->url())) << browser->Page()->url().toString().toStdString();
    EXPECT_EQ(handOffs.opened, QList<QUrl>{});
  }
}

TEST_F(PageSafetyTest, EveryRequestForTheUsersMachineIsDenied) {
  QSignalSpy features(browser->Page(), &QWebEnginePage::featurePermissionRequested);
  const struct {
    const char* what;
    const char* script;  // a promise
    const char* answer;  // what the page is told
    std::optional<QWebEnginePage::Feature> asked;
  } cases[] = {
      {"notifications", "Notification.requestPermission()", "denied", QWebEnginePage::Notifications},
      {"location", "new Promise(ok => navigator.geolocation.getCurrentPosition(() => ok('granted'), e => ok('error ' + e.code)))", "error 1",
       QWebEnginePage::Geolocation},
      {"camera and microphone", "navigator.mediaDevices.getUserMedia({video: true, audio: true})", "NotAllowedError", QWebEnginePage::MediaAudioVideoCapture},
      {"camera", "navigator.mediaDevices.getUserMedia({video: true})", "NotAllowedError", QWebEnginePage::MediaVideoCapture},
      {"microphone", "navigator.mediaDevices.getUserMedia({audio: true})", "NotAllowedError", QWebEnginePage::MediaAudioCapture},
      {"the screen", "navigator.mediaDevices.getDisplayMedia({video: true})", "NotAllowedError", std::nullopt},
      {"a gigabyte of lasting storage", "new Promise(ok => navigator.webkitPersistentStorage.requestQuota(1 << 30, g => ok('granted ' + g), e => ok(e.name)))",
       "granted 0", std::nullopt},
  };
  int asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunScript(*browser->Page(), QStringLiteral("window.answer = null; Promise.resolve().then(() => %1).then(v => { window.answer = String(v); },"
                                               " e => { window.answer = e.name; })")
                                    .arg(QString::fromUtf8(c.script)));
    QString answer;
    EXPECT_TRUE(WaitUntil([&] {
      answer = RunScript(*browser->Page(), QStringLiteral("window.answer")).toString();
      return !answer.isEmpty();
    }));
    EXPECT_EQ(answer, QString::fromUtf8(c.answer));
    if (c.asked) {
      ASSERT_EQ(features.size(), ++asked) << "the request never came to the program, so its denial proves nothing";
      EXPECT_EQ(features.last().at(1).value<QWebEnginePage::Feature>(), *c.asked);
    }
  }
}

// Windows open when the user asks for them with a click, as the follow-up's does; a page opening
// them by itself, at once or from a timer, gets none, however many it asks for.
TEST_F(PageSafetyTest, APageOpensNewWindowsOnlyWhenTheUserAsks) {
  const QString unasked = server.Url(QStringLiteral("/zvrom/detail/102.html"));
  RunScript(*browser->Page(),
            QStringLiteral("for (let i = 0; i < 20; ++i) window.open(%1); setTimeout(() => window.open(%1), 0); true").arg(JsString(unasked)));
  // The page asks for windows in the order it makes them, so once the clicked one is open, the
  // others would be too.
  const QUrl asked(server.Url(QStringLiteral("/zvrom/detail/101.html")));
  AddControl(*browser->Page(), QStringLiteral("ask"), 0,
             QStringLiteral("Object.assign(document.createElement('button'), {onclick: () => window.open(%1)})").arg(JsString(asked.toString())));
  ClickElement(View(), *browser->Page(), QStringLiteral("#ask"));
  ASSERT_TRUE(WaitUntil([&] { return !engine->Popups().isEmpty() && engine->Popups().last()->Page()->url() == asked; }))
      << "the window the user asked for never opened";
  EXPECT_EQ(engine->Popups().size(), 1);
  EXPECT_EQ(server.Site().Hits("/zvrom/detail/102.html"), 0u);
}

// A site may register itself for a scheme of its own, to be sent whatever links to it; refused,
// such links go nowhere.
TEST_F(PageSafetyTest, APageCannotRegisterItselfForAScheme) {
  QSignalSpy registrations(browser->Page(), &QWebEnginePage::registerProtocolHandlerRequested);
  RunScript(*browser->Page(), QStringLiteral("navigator.registerProtocolHandler('web+zolvue', location.origin + '/zvrom/ss.html?q=%s')"));
  ASSERT_TRUE(WaitUntil([&] { return registrations.size() == 1; })) << "the request never came to the program";

  for (const Way way : {Way::Link, Way::NewWindowLink, Way::ScriptNavigation}) {
    SCOPED_TRACE(Name(way));
    const Outcome outcome = TryThenFollow(View(), *loads, way, QStringLiteral("web+zolvue:probe"));
    EXPECT_EQ(outcome.handedOff, QList<QUrl>{});
    EXPECT_EQ(outcome.newWindows, QList<QUrl>{});
  }
  EXPECT_EQ(server.Site().Hits("/zvrom/ss.html"), 0u) << "a link to the scheme reached the registered page";
}

// Answers every file box that shows with `pick`, keeping each box's title. The box is modal, run
// inside the page's click: it is answered from inside its own loop.
class FileBoxAnswerer {
 public:
  explicit FileBoxAnswerer(QString pick) : pick_(std::move(pick)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QFileDialog*>(widget); box && box->isVisible()) {
          titles.append(box->windowTitle());
          // A folder is picked by going into it: picked by its name from the folder above, it
          // depends on a view still being filled, and may come back as the folder above.
          if (QFileInfo(pick_).isDir())
            box->setDirectory(pick_);
          else
            box->selectFile(pick_);
          // Not accept(): it checks the name against a folder view still being filled, and on a
          // bad moment opens a second box that no one answers.
          static_cast<QDialog*>(box)->done(QDialog::Accepted);
        }
      }
    });
    timer_.start(50);
  }

  QStringList titles;

 private:
  QString pick_;
  QTimer timer_;
};

// The File System Access pickers are refused before any box shows: the engine would open the file
// the user picks, and on a save truncate it, before the program is asked whether the page may
// write. Nothing the user owns is touched, and no box comes up for any of them.
TEST_F(PageSafetyTest, APageCannotOpenTheUsersFilesThroughAPicker) {
  QTemporaryDir folder;
  const QString picked = folder.filePath(QStringLiteral("picked.txt"));
  {
    QFile file(picked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's own words");
  }
  FileBoxAnswerer answerer(picked);
  for (const char* picker : {"showSaveFilePicker", "showOpenFilePicker", "showDirectoryPicker"}) {
    SCOPED_TRACE(picker);
    RunScript(*browser->Page(), QStringLiteral("window.written = ''"));
    AddControl(*browser->Page(), QStringLiteral("pick"), 0,
               QStringLiteral(R"(Object.assign(document.createElement('button'), {onclick: async () => {
        try {
          let handle = await window.%1();
          if (Array.isArray(handle)) handle = handle[0];
          if (handle.createWritable) {
            const writer = await handle.createWritable();
            await writer.write('the page was here');
            await writer.close();
          }
          window.written = 'written';
        } catch (e) { window.written = e.name; }
      }}))")
                   .arg(QString::fromLatin1(picker)));
    ClickElement(View(), *browser->Page(), QStringLiteral("#pick"));
    QString written;
    EXPECT_TRUE(WaitUntil([&] {
      written = RunScript(*browser->Page(), QStringLiteral("window.written")).toString();
      return !written.isEmpty();
    }));
    EXPECT_NE(written, QStringLiteral("written"));
  }
  EXPECT_EQ(answerer.titles, QStringList{}) << "a picker's box came up";
  QFile file(picked);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "the user's own words");
}

// The fair way to give a page a file, an upload, still works after the user's click, a file or a
// folder, and its box speaks Chinese.
TEST_F(PageSafetyTest, AnUploadAfterAClickStillWorksInChinese) {
  QTemporaryDir folder;
  const QString picked = folder.filePath(QStringLiteral("picked.txt"));
  {
    QFile file(picked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's own words");
  }
  const struct {
    const char* name;
    const char* attributes;
    QString pick;
    QString title;  // empty: any title in Chinese
  } cases[] = {
      {"a file", "", picked, {}},
      {"a folder", "webkitdirectory", folder.path(), QStringLiteral(u"选择要上传的文件夹")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileBoxAnswerer answerer(c.pick);
    AddControl(*browser->Page(), QStringLiteral("upload"), 0,
               QStringLiteral("Object.assign(document.createElement('input'), {type: 'file', %1 onchange: e => { window.uploaded = [...e.target.files].map(f "
                              "=> f.name).join(); }})")
                   .arg(QString::fromLatin1(*c.attributes ? "webkitdirectory: true," : "")));
    RunScript(*browser->Page(), QStringLiteral("window.uploaded = ''"));
    ClickElement(View(), *browser->Page(), QStringLiteral("#upload"));
    EXPECT_TRUE(WaitUntil([&] { return RunScript(*browser->Page(), QStringLiteral("window.uploaded")).toString() == QStringLiteral("picked.txt"); }))
        << RunScript(*browser->Page(), QStringLiteral("window.uploaded")).toString().toStdString();
    ASSERT_EQ(answerer.titles.size(), 1);
    if (!c.title.isEmpty()) {
      EXPECT_EQ(answerer.titles.first(), c.title);
    }
    EXPECT_FALSE(answerer.titles.first().contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << answerer.titles.first().toStdString();
  }
}

// The clipboard holds whatever the user copied anywhere: a page neither reads it nor pastes it,
// even on a click in the focused window. Runs offscreen, where no other test's window can take
// the focus away.
TEST_F(PageSafetyTest, APageCannotReadTheClipboard) {
  QGuiApplication::clipboard()->setText(QStringLiteral("the user's secret"));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  AddControl(*browser->Page(), QStringLiteral("paste"), 0, QStringLiteral(R"(Object.assign(document.createElement('button'), {onclick: () => {
      window.focused = document.hasFocus();
      window.pasted = document.execCommand('paste');
      navigator.clipboard.readText().then(text => { window.read = 'read ' + text; }, e => { window.read = e.name; });
    }}))"));
  ClickElement(View(), *browser->Page(), QStringLiteral("#paste"));
  QString read;
  EXPECT_TRUE(WaitUntil([&] {
    read = RunScript(*browser->Page(), QStringLiteral("window.read")).toString();
    return !read.isEmpty();
  }));
  ASSERT_TRUE(RunScript(*browser->Page(), QStringLiteral("window.focused")).toBool()) << "refused for want of focus, which proves nothing";
  EXPECT_EQ(read, QStringLiteral("NotAllowedError"));
  EXPECT_FALSE(RunScript(*browser->Page(), QStringLiteral("window.pasted")).toBool());
}

// As in any browser, a click lets the page put text on the clipboard with document.execCommand('copy')
// (a film's 复制链接 button); by itself, from a timer or a script, it cannot replace what the user
// copied, and navigator.clipboard.writeText is refused even at a click.
TEST_F(PageSafetyTest, APageCopiesToTheClipboardOnlyAtTheUsersClick) {
  QStringList held;
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, browser->Page(), [&] { held.append(QGuiApplication::clipboard()->text()); });
  QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  RunScript(*browser->Page(), QStringLiteral(R"((() => {
      window.copyText = (text) => {
        const area = document.createElement('textarea');
        area.value = text;
        document.body.appendChild(area);
        area.select();
        const done = document.execCommand('copy');
        area.remove();
        return done;
      };
    })())"));
  AddControl(*browser->Page(), QStringLiteral("copy"), 0, QStringLiteral(R"(Object.assign(document.createElement('button'), {onclick: () => {
      window.copied = window.copyText('at the click');
      navigator.clipboard.writeText('through the api').then(() => { window.written = 'written'; }, e => { window.written = e.name; });
    }}))"));
  EXPECT_FALSE(RunScript(*browser->Page(), QStringLiteral("window.copyText('by itself')")).toBool());
  RunScript(*browser->Page(), QStringLiteral("setTimeout(() => { window.timed = window.copyText('from a timer'); }, 0); true"));
  ASSERT_TRUE(WaitUntil([&] { return RunScript(*browser->Page(), QStringLiteral("window.timed !== undefined")).toBool(); }));
  ClickElement(View(), *browser->Page(), QStringLiteral("#copy"));
  // The page's writes reach the clipboard in the order it made them: once the click's text is
  // there, any earlier one would have come before it.
  EXPECT_TRUE(WaitUntil([&] { return QGuiApplication::clipboard()->text() == QStringLiteral("at the click"); })) << held.join(u'|').toStdString();
  EXPECT_FALSE(held.contains(QStringLiteral("by itself")));
  EXPECT_FALSE(held.contains(QStringLiteral("from a timer")));
  EXPECT_FALSE(RunScript(*browser->Page(), QStringLiteral("window.timed")).toBool());
  EXPECT_TRUE(RunScript(*browser->Page(), QStringLiteral("window.copied")).toBool());
  QString written;
  EXPECT_TRUE(WaitUntil([&] {
    written = RunScript(*browser->Page(), QStringLiteral("window.written || ''")).toString();
    return !written.isEmpty();
  }));
  EXPECT_EQ(written, QStringLiteral("NotAllowedError"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("at the click")) << held.join(u'|').toStdString();
}

}  // namespace
}  // namespace zolvue::platform

#include "page_safety_test.moc"
