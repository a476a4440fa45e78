// How pages' JavaScript runs, seen from inside a page of the demo service on the real engine:
// without V8's optimizing compiler when the program asks, and WebAssembly working either way.
// Each case runs in a process of its own, since the engine takes its flags as it starts.
#include <QUrl>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/profile.h"
#include "platform/engine/web_engine.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using testing_support::DemoServer;
using testing_support::RunScript;
using testing_support::WaitUntil;

// A fresh function of plain arithmetic in a loop (its source differs by `copy`, so V8 shares
// nothing with earlier copies): how many times faster its later calls run than its first, the
// median of their times against the first's. Timed in the page with performance.now(), whose
// coarse clock the calls' length (milliseconds) dwarfs.
QString SpeedUpScript(int copy) {
  return QStringLiteral(R"((function () {
      var hot = new Function('n', '/* copy %1 */ var s = 0; for (var i = 0; i < n; i++) { s = (s + (i & 255) * (i & 7)) | 0; } return s;');
      var times = [];
      for (var call = 0; call < 40; call++) {
        var start = performance.now();
        hot(1000000);
        times.push(performance.now() - start);
      }
      var later = times.slice(20).sort(function (a, b) { return a - b; });
      return times[0] / Math.max(later[later.length >> 1], 0.001);
    })())")
      .arg(copy);
}

// The median speed-up over several fresh functions, so that a call the machine's other work
// held back moves no verdict.
double MedianSpeedUp(QWebEnginePage& page) {
  std::vector<double> ratios;
  for (int copy = 0; copy < 9; ++copy) {
    const QVariant ratio = RunScript(page, SpeedUpScript(copy));
    if (!ratio.isValid()) return 0;
    ratios.push_back(ratio.toDouble());
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  return ratios[ratios.size() / 2];
}

// A module of one exported function, add(i32, i32) -> i32, compiled and run in the page.
constexpr char kWebAssemblyScript[] = R"((function () {
    var bytes = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x07, 0x01, 0x60, 0x02, 0x7f, 0x7f, 0x01, 0x7f,
      0x03, 0x02, 0x01, 0x00, 0x07, 0x07, 0x01, 0x03, 0x61, 0x64, 0x64, 0x00, 0x00, 0x0a, 0x09, 0x01, 0x07, 0x00, 0x20, 0x00, 0x20,
      0x01, 0x6a, 0x0b]);
    var add = new WebAssembly.Instance(new WebAssembly.Module(bytes)).exports.add;
    var sum = 0;
    for (var i = 0; i < 100000; i++) sum = add(sum, 1);
    return sum;
  })())";

// The engine started with the optimizer as the program chooses, and a page of the service loaded.
class ScriptEngineTest : public testing::Test {
 protected:
  void Start(bool withoutOptimizer) {
    RunScriptsWithoutOptimizer(withoutOptimizer);
    engine_ = std::make_unique<WebEngine>(QStringLiteral("script-engine"));
    page_ = std::make_unique<QWebEnginePage>(engine_->Profile());
    bool loaded = false;
    QObject::connect(page_.get(), &QWebEnginePage::loadFinished, [&loaded](bool ok) { loaded = ok; });
    page_->load(QUrl(server_.Url(QStringLiteral("/zvrom/zvplay.html"))));
    ASSERT_TRUE(WaitUntil([&loaded] { return loaded; }));
  }

  void TearDown() override {
    page_.reset();  // every page goes before the engine
    engine_.reset();
    RunScriptsWithoutOptimizer(false);
  }

  QWebEnginePage& Page() { return *page_; }

 private:
  DemoServer server_;
  std::unique_ptr<WebEngine> engine_;
  std::unique_ptr<QWebEnginePage> page_;
};

// Today's engine makes such a function four to five times faster once it is hot; without the
// optimizer its calls stay alike. Half way between, a verdict no load on the machine can flip.
constexpr double kOptimized = 2.0;

TEST_F(ScriptEngineTest, WithoutTheOptimizerAHotFunctionRunsNoFasterAndWebAssemblyWorks) {
  Start(true);
  EXPECT_LT(MedianSpeedUp(Page()), kOptimized);
  EXPECT_EQ(RunScript(Page(), QString::fromLatin1(kWebAssemblyScript)).toInt(), 100000);
}

// The measure above sees the optimizer where it works, so its verdict means something.
TEST_F(ScriptEngineTest, ByDefaultTheOptimizerSpeedsAHotFunctionUp) {
  Start(false);
  EXPECT_GT(MedianSpeedUp(Page()), kOptimized);
  EXPECT_EQ(RunScript(Page(), QString::fromLatin1(kWebAssemblyScript)).toInt(), 100000);
}

}  // namespace
}  // namespace zolvue::platform
