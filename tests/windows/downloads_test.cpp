// Files the service's pages offer, saved through the real engine from the main window into a
// download folder of the test's own, with the desktop told how far they came and where they went.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/page_table.h"
#include "platform/engine/download_saver.h"
#include "platform/engine/web_engine.h"
#include "tests/support/fakes/recording_desktop.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"
#include "windows/form1_skin.h"
#include "windows/program.h"

namespace zolvue::windows {
namespace {

using testing_support::DemoServer;
using testing_support::RecordingDesktop;
using testing_support::WaitUntil;

const QString kPlayer = QStringLiteral("/zvrom/play/101.html");
const QString kOffered = QStringLiteral("zolvue-101.webm");

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QByteArray DemoVideo() { return Contents(QString::fromStdString((demo::DemoSite::DefaultRoot() / "media/demo.webm").string())); }

class DownloadsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine = new platform::WebEngine(QStringLiteral("downloads-test")); }
  static void TearDownTestSuite() { delete std::exchange(engine, nullptr); }

  void SetUp() override {
    desktop.WriteTipFile("on\r\n");
    SaveInto(Folder());
    program = std::make_unique<Program>(desktop, *engine, core::PageTable(server.Root().toStdString()), Program::Options{});
    program->Start();
    ASSERT_TRUE(WaitUntil([&] { return program->Main().isVisible(); }));
    program->Main().Controls().BrowserControl(form1::WebBrowser1).Navigate(server.Url(kPlayer));
    ASSERT_TRUE(WaitUntil([&] { return View().url().path() == kPlayer && !program->Main().Controls().Visible(form1::Frame1); }));
  }
  void TearDown() override {
    program.reset();
    saver.reset();
  }

  QString Folder() const { return home.filePath(QStringLiteral("Downloads")); }
  void SaveInto(const QString& folder) { saver = std::make_unique<platform::DownloadSaver>(*engine->Profile(), desktop, folder); }
  QWebEngineView& View() { return *static_cast<QWebEngineView*>(program->Main().Controls().Widget(form1::WebBrowser1)); }

  QVariant RunScript(const QString& script) { return testing_support::RunScript(*View().page(), script); }

  // A person's click on the player's download link.
  void ClickDownloadLink() {
    const auto box = RunScript(QStringLiteral("(() => { const link = document.getElementById('download-film');"
                                              " link.scrollIntoView({block: 'center'}); const r = link.getBoundingClientRect();"
                                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
                         .toList();
    ASSERT_EQ(box.size(), 2);
    QTest::mouseClick(View().focusProxy(), Qt::LeftButton, {}, QPoint(static_cast<int>(box[0].toDouble()), static_cast<int>(box[1].toDouble())));
  }

  QStringList Messages() const { return desktop.calls.filter(QRegularExpression(QStringLiteral("^TrayMessage "))); }
  QStringList Statuses() const { return desktop.calls.filter(QRegularExpression(QStringLiteral("^TrayStatus "))); }
  QStringList Saved() const { return QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  static platform::WebEngine* engine;
  DemoServer server;
  QTemporaryDir home;
  RecordingDesktop desktop{home.path().toStdString()};
  std::unique_ptr<platform::DownloadSaver> saver;
  std::unique_ptr<Program> program;
};

platform::WebEngine* DownloadsTest::engine = nullptr;

TEST_F(DownloadsTest, AFileOfferedTwiceIsSavedTwiceWithoutReplacingTheFirstAndTheTrayTellsHowItGoes) {
  const QByteArray video = DemoVideo();
  ASSERT_GT(video.size(), 10000);
  for (const QString& name : {kOffered, QStringLiteral("zolvue-101 (1).webm")}) {
    SCOPED_TRACE(name.toStdString());
    desktop.calls.clear();
    ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
    ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty(); })) << desktop.calls.join('\n').toStdString();

    const QString path = QDir(Folder()).filePath(name);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(u"TrayMessage 下载完成: 已保存到 ") + path});
    EXPECT_EQ(Contents(path), video);
    // While it runs the tooltip names the file and how far it has come, and gets its own words
    // back before the message comes.
    const QStringList statuses = Statuses();
    ASSERT_GE(statuses.size(), 2) << desktop.calls.join('\n').toStdString();
    const QRegularExpression running(QStringLiteral(u"^TrayStatus 正在下载 ") + QRegularExpression::escape(name) + QStringLiteral("( \\d{1,3}%)?$"));
    for (qsizetype i = 0; i + 1 < statuses.size(); ++i) EXPECT_TRUE(running.match(statuses[i]).hasMatch()) << statuses[i].toStdString();
    EXPECT_EQ(statuses.back(), QStringLiteral("TrayStatus "));
    EXPECT_LT(desktop.calls.lastIndexOf(statuses.back()), desktop.calls.indexOf(Messages().front()));
  }
  EXPECT_EQ(Saved(), (QStringList{QStringLiteral("zolvue-101 (1).webm"), kOffered})) << "nothing else, half-written or hidden, is left";
  EXPECT_EQ(server.Site().Hits("/zvrom/download/zolvue-101.webm"), 2u);
  EXPECT_EQ(View().url().path(), kPlayer) << "the page stays where it was";
  EXPECT_EQ(desktop.calls.filter(QStringLiteral("Launch")), QStringList{}) << "nothing saved is opened";
}

TEST_F(DownloadsTest, AFileAlreadyThereIsNeverReplaced) {
  ASSERT_TRUE(QDir().mkpath(Folder()));
  for (const QString& existing : {kOffered, QStringLiteral("zolvue-101 (1).webm")}) {
    QFile file(QDir(Folder()).filePath(existing));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's own " + existing.toUtf8());
  }
  ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
  ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral(u"TrayMessage 下载完成: 已保存到 ") + QDir(Folder()).filePath(QStringLiteral("zolvue-101 (2).webm"))});
  EXPECT_EQ(Contents(QDir(Folder()).filePath(kOffered)), "the user's own " + kOffered.toUtf8());
  EXPECT_EQ(Contents(QDir(Folder()).filePath(QStringLiteral("zolvue-101 (1).webm"))), QByteArray("the user's own zolvue-101 (1).webm"));
  EXPECT_EQ(Contents(QDir(Folder()).filePath(QStringLiteral("zolvue-101 (2).webm"))), DemoVideo());
}

TEST_F(DownloadsTest, TheTooltipTellsHowFarADownloadHasCome) {
  server.Site().HoldDownloads(true);
  ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
  // The service sends half and waits.
  const QRegularExpression partWay(QStringLiteral(u"^TrayStatus 正在下载 zolvue-101\\.webm ([1-9]|[1-9]\\d)%$"));
  ASSERT_TRUE(WaitUntil([&] { return !Statuses().filter(partWay).isEmpty(); })) << desktop.calls.join('\n').toStdString();
  EXPECT_EQ(Messages(), QStringList{});
  server.Site().HoldDownloads(false);
  ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty(); }));
  EXPECT_EQ(Statuses().back(), QStringLiteral("TrayStatus "));
  EXPECT_EQ(Contents(QDir(Folder()).filePath(kOffered)), DemoVideo());
}

TEST_F(DownloadsTest, DownloadsUnderWayAtOnceTakeANameEachAndAreToldTogether) {
  server.Site().HoldDownloads(true);
  ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
  ASSERT_TRUE(WaitUntil([&] { return Statuses().size() >= 1; }));
  ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
  // The second is named while the first is still being written.
  const QRegularExpression both(QStringLiteral(u"^TrayStatus 正在下载 2 个文件( \\d{1,2}%)?$"));
  ASSERT_TRUE(WaitUntil([&] { return !Statuses().filter(both).isEmpty(); })) << desktop.calls.join('\n').toStdString();
  server.Site().HoldDownloads(false);
  ASSERT_TRUE(WaitUntil([&] { return Messages().size() == 2; })) << desktop.calls.join('\n').toStdString();
  EXPECT_EQ(Saved(), (QStringList{QStringLiteral("zolvue-101 (1).webm"), kOffered}));
  for (const QString& name : Saved()) EXPECT_EQ(Contents(QDir(Folder()).filePath(name)), DemoVideo()) << name.toStdString();
  EXPECT_EQ(Statuses().back(), QStringLiteral("TrayStatus "));
}

TEST_F(DownloadsTest, AFolderThatCannotBeMadeIsReportedAndNothingIsSaved) {
  const QString blocked = home.filePath(QStringLiteral("blocked"));
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString folder = QDir(blocked).filePath(QStringLiteral("Downloads"));
  SaveInto(folder);
  desktop.calls.clear();
  ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
  ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral(u"TrayMessage 下载失败: zolvue-101.webm：无法创建下载文件夹 ") + folder});
  EXPECT_EQ(Statuses(), QStringList{}) << "the tooltip never changed";
  EXPECT_FALSE(QFileInfo::exists(folder));
}

// A page that saves files by itself gets none saved; the same page used fairly saves one file per
// click of the user's.
TEST_F(DownloadsTest, APageSavesNothingByItselfAndEachClickSavesOneFile) {
  int unasked = 0;
  QObject::connect(engine->Profile(), &QWebEngineProfile::downloadRequested, &View(), [&](QWebEngineDownloadRequest* download) {
    if (download->url().path().contains(QStringLiteral("unasked"))) ++unasked;
  });
  program->Main().Controls().BrowserControl(form1::WebBrowser1).Navigate(server.Url(QStringLiteral("/hostile/downloads.html")));
  // The engine itself lets only some of them through; those are the program's to refuse.
  // Once the page has made all its tries, every one that reached the service has come to the program.
  const auto reached = [&] {
    std::uint64_t hits = 0;
    for (int i = 0; i < 30; ++i) hits += server.Site().Hits("/zvrom/download/unasked-" + std::to_string(i) + ".webm");
    return hits;
  };
  ASSERT_TRUE(WaitUntil([&] { return RunScript(QStringLiteral("window.done === true")).toBool() && unasked > 0 && std::uint64_t(unasked) == reached(); }))
      << unasked << " of the page's own downloads came to the program";
  EXPECT_EQ(Saved(), QStringList{});

  // The same page used fairly: the user's click saves its one file. On a page of its own, so that
  // none of the unasked downloads still on its way can meet the click.
  program->Main().Controls().BrowserControl(form1::WebBrowser1).Navigate(server.Url(QStringLiteral("/hostile/downloads.html?fair")));
  ASSERT_TRUE(WaitUntil([&] {
    return View().url().query() == QStringLiteral("fair") && RunScript(QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
  }));
  ASSERT_NO_FATAL_FAILURE(testing_support::ClickElement(View(), *View().page(), QStringLiteral("#one")));
  ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty(); })) << desktop.calls.join('\n').toStdString();
  EXPECT_EQ(Messages(), QStringList{QStringLiteral(u"TrayMessage 下载完成: 已保存到 ") + QDir(Folder()).filePath(QStringLiteral("asked.webm"))});
  EXPECT_EQ(Saved(), QStringList{QStringLiteral("asked.webm")});
}

// A name that hides its ending behind invisible characters is saved without them; a link in the
// folder, even one to nowhere, takes its name, and nothing is written where it leads.
TEST_F(DownloadsTest, NamesLoseInvisibleCharactersAndLinksInTheFolderAreNeverFollowed) {
  ASSERT_TRUE(QDir().mkpath(Folder()));
  QTemporaryDir outside;
  const QString target = outside.filePath(QStringLiteral("planted.webm"));
  ASSERT_TRUE(QFile::link(target, QDir(Folder()).filePath(kOffered)));
  ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
  ASSERT_TRUE(WaitUntil([&] { return Messages().size() == 1; }));
  EXPECT_EQ(Messages().first(), QStringLiteral(u"TrayMessage 下载完成: 已保存到 ") + QDir(Folder()).filePath(QStringLiteral("zolvue-101 (1).webm")));
  EXPECT_EQ(QFileInfo(QDir(Folder()).filePath(kOffered)).symLinkTarget(), target) << "the link was replaced";
  EXPECT_FALSE(QFileInfo::exists(target)) << "the download followed the link";

  RunScript(QStringLiteral("(() => { const a = document.getElementById('download-film'); a.href = '/hostile/bidi-name'; })()"));
  ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
  ASSERT_TRUE(WaitUntil([&] { return Messages().size() == 2; }));
  EXPECT_EQ(Messages().last(), QStringLiteral(u"TrayMessage 下载完成: 已保存到 ") + QDir(Folder()).filePath(QStringLiteral("holidaygpj.desktop")));
  EXPECT_EQ(Saved(), (QStringList{QStringLiteral("holidaygpj.desktop"), QStringLiteral("zolvue-101 (1).webm"), kOffered}));
}

// A download stops, and what it wrote goes, when it passes the size cap or when the disk's free
// room falls below the margin while it runs.
TEST_F(DownloadsTest, ADownloadStopsPastTheCapOrWhenTheDiskRunsShortAndLeavesNothing) {
  qint64 available = qint64{100} << 30;
  const struct {
    const char* why;
    platform::DownloadSaver::Limits limits;
    QString reason;
  } cases[] = {
      {"cap", {.sizeCap = 1000, .margin = {}, .diskSpace = [](const QString&) { return std::optional<platform::DiskSpace>(); }}, QStringLiteral(u"文件超过")},
      {"disk",
       {.margin = {},
        .diskSpace =
            [&](const QString&) {
              return std::optional<platform::DiskSpace>({available, qint64{200} << 30});
            }},
       QStringLiteral(u"磁盘剩余空间不足")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    saver = std::make_unique<platform::DownloadSaver>(*engine->Profile(), desktop, Folder(), c.limits);
    desktop.calls.clear();
    server.Site().HoldDownloads(true);
    ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
    ASSERT_TRUE(WaitUntil([&] { return !Statuses().isEmpty() || !Messages().isEmpty(); }));
    available = qint64{1} << 29;  // half a gigabyte of two hundred: below the margin of one
    ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty(); })) << desktop.calls.join('\n').toStdString();
    server.Site().HoldDownloads(false);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().first().startsWith(QStringLiteral(u"TrayMessage 下载已停止: zolvue-101.webm：") + c.reason)) << Messages().first().toStdString();
    // The engine removes its partial file on a thread of its own, after the download has ended.
    EXPECT_TRUE(WaitUntil([&] { return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty(); }))
        << "something was left: " << QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(' ').toStdString();
    available = qint64{100} << 30;
  }
}

// A run killed mid-download leaves its private part folder with the partial file; the next start
// removes it, and nothing else: not a look-alike the user made, not a link, not what a link leads to.
TEST_F(DownloadsTest, AStartClearsWhatAKilledRunLeftAndNothingElse) {
  saver.reset();
  ASSERT_TRUE(QDir().mkpath(Folder()));
  const QDir folder(Folder());
  const auto makeFolder = [&](const QString& name, QFile::Permissions permissions, bool withFile) {
    EXPECT_TRUE(folder.mkdir(name)) << name.toStdString();
    EXPECT_TRUE(QFile::setPermissions(folder.filePath(name), permissions));
    if (withFile) {
      QFile partial(folder.filePath(name + QStringLiteral("/zolvue-101.webm")));
      EXPECT_TRUE(partial.open(QIODevice::WriteOnly));
      partial.write(DemoVideo().left(5000));
    }
  };
  constexpr auto kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  constexpr auto kShared = kPrivate | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
  makeFolder(QStringLiteral(".zolvue-download-Ab12Cd"), kPrivate, true);   // a killed run's
  makeFolder(QStringLiteral(".zolvue-download-x9Y8z7"), kPrivate, false);  // killed before the file began
  makeFolder(QStringLiteral(".zolvue-download-notes"), kShared, true);     // the user's own, readable by others
  makeFolder(QStringLiteral(".zolvue-download-kept"), kPrivate, true);     // not mkdtemp's name: six letters or digits
  makeFolder(QStringLiteral(".zolvue-download-Nest01"), kPrivate, false);  // holds a folder: never ours
  ASSERT_TRUE(folder.mkdir(QStringLiteral(".zolvue-download-Nest01/inner")));
  QTemporaryDir outside;
  QFile precious(outside.filePath(QStringLiteral("precious.webm")));
  ASSERT_TRUE(precious.open(QIODevice::WriteOnly) && precious.write("keep") == 4);
  precious.close();
  ASSERT_TRUE(QFile::setPermissions(outside.path(), kPrivate));
  ASSERT_TRUE(QFile::link(outside.path(), folder.filePath(QStringLiteral(".zolvue-download-Lnk123"))));

  SaveInto(Folder());
  QStringList left = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  left.sort();
  EXPECT_EQ(left, (QStringList{QStringLiteral(".zolvue-download-Lnk123"), QStringLiteral(".zolvue-download-Nest01"), QStringLiteral(".zolvue-download-kept"),
                               QStringLiteral(".zolvue-download-notes")}));
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral(".zolvue-download-notes/zolvue-101.webm"))));
  EXPECT_EQ(Contents(precious.fileName()), QByteArray("keep")) << "the link was followed";

  // And a download still saves as before.
  ASSERT_NO_FATAL_FAILURE(ClickDownloadLink());
  ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty(); })) << desktop.calls.join('\n').toStdString();
  EXPECT_TRUE(Messages().first().startsWith(QStringLiteral(u"TrayMessage 下载完成"))) << Messages().first().toStdString();
}

TEST(DownloadFolder, TheDesktopsDownloadFolder) {
  // The test main gives every run a configuration folder of its own.
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_FALSE(config.isEmpty());
  QTemporaryDir films;
  ASSERT_TRUE(QDir().mkpath(config));
  QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_DOWNLOAD_DIR=\"" + films.path().toUtf8() + "\"\n");
  dirs.close();
  EXPECT_EQ(platform::DefaultDownloadFolder(), films.path());
  dirs.remove();
  EXPECT_EQ(platform::DefaultDownloadFolder(), QDir::home().filePath(QStringLiteral("Downloads")));
}

}  // namespace
}  // namespace zolvue::windows
