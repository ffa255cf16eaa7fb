// The support page over the window's services (simulated mouse, writer thread, Qt dispatcher) and
// a fake update server: layout, the check with its firmware flash, the firmware command's
// questions, the support mail, the tip box and the new-version label.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QtTest/QTest>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

#include "gui/kit/cdlg_tip.h"
#include "gui/kit/skin_button.h"
#include "gui/update/cdlg_support.h"
#include "store/database.h"
#include "update/support_model.h"
#include "update/update_fixture.h"
#include "window_fixture.h"

namespace {

using kzgui::kit::CDlgTIp;

// The page asks this URL for its manifest; manifests that name firmware point hardpath at
// kImageUrl, and the fake downloader serves both.
const std::string kManifestUrl = "http://updates:4778/kzver.txt";
const std::string kImageUrl = "http://updates:4778/fw05.bin";

std::string Image(int records) {
  std::string text;
  for (int i = 0; i < records; ++i) {
    char address[8];
    // For example, i = 3 gives "E806"; eight bytes hold the four hex digits and the terminator.
    std::snprintf(address, sizeof address, "%04X", 0xE800 + i * 2);
    text += kztest::RecordLine(address, "0102") + "\r\n";
  }
  // Every line ends in CRLF, and the FDFF record comes after all the data records.
  return text + kztest::RecordLine("FDFF", "05") + "\r\n";
}

// The counters note how often each injected dialog callback ran; answerPlugIn, chosenFile and
// mailWorks decide what those callbacks answer.
struct SupportPageTest : kztest::WindowFixture {
  std::shared_ptr<kztest::FakeDownloader> server = std::make_shared<kztest::FakeDownloader>();
  std::unique_ptr<kzgui::CDlgSupport> page;
  kztest::TempDir keys;
  int plugInQuestions = 0, fileQuestions = 0, handOffs = 0;
  bool answerPlugIn = true;
  QString chosenFile;
  std::vector<QString> openedUrls;
  bool mailWorks = true;

  // silent starts the check by itself as the page is made, and tips routes status lines to the tip
  // box; checkDelayMs = 0 starts the check without waiting.
  void Make(bool silent = false, bool tips = false) {
    kzgui::CDlgSupport::Options options;
    options.services = services.get();
    options.downloader = server;
    options.manifestUrl = kManifestUrl;
    // The key folder trusts the shared signer, so manifests served with ServeSigned pass
    // verification.
    options.updateKeys = kztest::UpdateSigner::Shared().TrustIn(keys.path());
    options.checkDelayMs = 0;
    options.silentCheck = silent;
    options.useTipBox = tips;
    // Comma operator: the question is counted first, then the chosen answer is returned.
    options.askPlugIn = [this] { return ++plugInQuestions, answerPlugIn; };
    options.chooseImage = [this] { return ++fileQuestions, chosenFile; };
    options.openUrl = [this](const QString& url) { return openedUrls.push_back(url), mailWorks; };
    options.handOff = [this] { ++handOffs; };
    page = std::make_unique<kzgui::CDlgSupport>(std::move(options));
    page->resize(834, 520);
    page->show();
  }
  void TearDown() override {
    // The page is destroyed before the fixture's teardown, since its options point into the
    // fixture's services.
    page.reset();
    kztest::WindowFixture::TearDown();
  }
  std::string StoredFirmware() {
    kz::store::Recordset rs(Db());
    std::string value;
    // An empty string stands for a failed query or a table with no row.
    if (!rs.Open("select hard_ver from kz_global") || rs.IsEOF()) return "";
    rs.GetFieldValue(0, value);
    return value;
  }
};

// Holds a download at 40 % until released, as a slow link would.
class HeldDownloader : public kz::update::Downloader {
 public:
  // Atomic because the download loop reads it while the test thread sets it.
  std::atomic<bool> release{false};
  std::string body;
  kz::update::DownloadResult Download(const std::string&, const std::string& path, const kz::update::Progress& progress,
                                      const std::atomic<bool>& cancel) override {
    const long long total = static_cast<long long>(body.size());
    // For a 1,000,000-byte body this reports 400,000 of 1,000,000, which the bar test reads back
    // as value 400 and "400000 / 1000000".
    if (progress) progress(total * 2 / 5, total);
    while (!release.load() && !cancel.load()) ::usleep(10000);
    // A cancelled download returns the default result and writes no file.
    if (cancel.load()) return {};
    kztest::WriteAll(path, body);
    if (progress) progress(total, total);
    return {true, 200};
  }
};

// The hash members every served manifest must carry.
std::string Hashes(const std::string& image = "", const std::string& archive = "") {
  // The default arguments hash an empty string, for manifests that serve neither an image nor an
  // archive.
  return "sha256=" + kztest::Sha256Hex(archive) + "\nhardsha256=" + kztest::Sha256Hex(image) + "\n";
}

// Serves the manifest and its signature at once and holds the archive.
class SlowArchiveServer : public kz::update::Downloader {
 public:
  kztest::FakeDownloader fast;
  HeldDownloader held;
  kz::update::DownloadResult Download(const std::string& url, const std::string& path, const kz::update::Progress& progress,
                                      const std::atomic<bool>& cancel) override {
    // rfind(…, 0) == 0 is a prefix test: the manifest and any URL beginning with it go to the fast
    // server, and every other URL is held.
    return url.rfind(kManifestUrl, 0) == 0 ? fast.Download(url, path, progress, cancel) : held.Download(url, path, progress, cancel);
  }
};

}  // namespace

TEST_F(SupportPageTest, ButtonsAndLabelsSitWhereThePageSays) {
  Make();
  const struct {
    int id;
    QRect rect;
  } places[] = {{5000, QRect(135, 284, 142, 40)},
                {5001, QRect(132, 395, 146, 42)},
                {5002, QRect(544, 263, 141, 45)},
                {5003, QRect(542, 356, 144, 42)}};
  for (const auto& place : places) {
    ASSERT_NE(page->Button(place.id), nullptr);
    EXPECT_EQ(page->Button(place.id)->geometry(), place.rect) << place.id;
  }
  EXPECT_EQ(page->SoftwareLabel()->text(), "软件版本号: 1.17");
  EXPECT_EQ(page->FirmwareLabel()->text(), "固件版本号: 0.3");
  EXPECT_FALSE(page->ProgressBar()->isVisible());
}

TEST_F(SupportPageTest, TheCheckFlashesNewFirmwareAndKeepsItsVersion) {
  Make();
  server->ServeSigned(kManifestUrl, "[kz]\nver=1.17\nhardver=0.5\nhardpath=" + kImageUrl + "\n" + Hashes(Image(500)));
  server->Serve(kImageUrl, Image(500));
  QTest::mouseClick(page->Button(5001), Qt::LeftButton);
  EXPECT_EQ(page->StatusText()->text(), "正在检查...");
  bool barSeen = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The bar shows only while the image downloads, so a sighting is kept across polls.
        barSeen = barSeen || page->ProgressBar()->isVisible();
        return !page->Model().ManualCheckRunning() && page->StatusText()->text() == "软件版本已是最新版！";
      },
      20000));
  // Lets pending events run before the tooltip is read.
  QCoreApplication::processEvents();
  // The tooltip gathers every status line of the check, joined by CRLF.
  EXPECT_EQ(page->StatusText()->toolTip(), "正在检查...\r\n正在下载固件更新...\r\n固件更新完毕！\r\n软件版本已是最新版！");
  EXPECT_TRUE(barSeen);
  EXPECT_FALSE(page->ProgressBar()->isVisible());
  EXPECT_EQ(mouse->FirmwareText(), "0.5");
  // The new version has to reach the mouse, the session, the stored row and the label.
  EXPECT_EQ(services->session.FirmwareVersion(), "0.5");
  EXPECT_EQ(StoredFirmware(), "0.5");
  EXPECT_EQ(page->FirmwareLabel()->text(), "固件版本号: 0.5");
  EXPECT_EQ(handOffs, 0);
}

TEST_F(SupportPageTest, FirmwareFromAFileAsksForTheMouseAndTheFile) {
  Make();
  mouse->Unplug();
  answerPlugIn = false;
  page->RunCommand(5000);
  EXPECT_EQ(plugInQuestions, 1);
  EXPECT_EQ(fileQuestions, 0);  // Cancel ends the command

  answerPlugIn = true;
  // chosenFile is still empty here, which the page treats as a cancelled file dialog.
  page->RunCommand(5000);  // OK goes on; the file dialog is cancelled
  EXPECT_EQ(fileQuestions, 1);
  EXPECT_FALSE(page->Model().Flashing());

  // OK with the mouse still absent: the start command is refused.
  kztest::WriteAll(xdg.dataDir() + "fw.bin", Image(5));
  chosenFile = QString::fromStdString(xdg.dataDir() + "fw.bin");
  // The third plug-in question, answered OK; with the mouse still unplugged the flash cannot
  // start.
  page->RunCommand(5000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->StatusText()->text() == "更新失败，设备可能未接入电脑!"; }, 10000));

  mouse->Plug();
  page->RunCommand(5000);
  EXPECT_EQ(plugInQuestions, 3);  // not asked with the mouse present
  // Checked right after RunCommand returns, while flashing is still going on.
  EXPECT_TRUE(page->Model().Flashing());  // the window did not wait for the mouse
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Model().Flashing(); }, 10000));
  EXPECT_EQ(mouse->FirmwareText(), "0.5");
  EXPECT_EQ(page->StatusText()->text(), "固件更新完毕！");
}

TEST_F(SupportPageTest, SupportMailAndItsTipWithoutAMailProgram) {
  Make();
  page->RunCommand(5003);
  EXPECT_EQ(openedUrls, std::vector<QString>{"mailto:support@kzmouse.example"});
  EXPECT_EQ(page->StatusText()->text(), "");
  mailWorks = false;
  page->RunCommand(5003);
  EXPECT_EQ(page->StatusText()->text(), "请先安装配置邮件客户端！或复制地址：support@kzmouse.example");
}

// The mail and the help each open with the desktop; where nothing takes them, the tip names what
// to use instead and copies it.
TEST_F(SupportPageTest, MailAndHelpOpenOrOfferWhatToCopy) {
  Make(false, true);
  int copyButtons = 0;
  kztest::TipsAnswered answered([&](CDlgTIp& tip) {
    // The copy button shows only when a tip offers something to copy, so the count tells whether
    // it was offered.
    if (auto* copy = tip.findChild<kzgui::kit::SkinButton*>("copy"); copy && copy->isVisible()) {
      ++copyButtons;
      copy->click();
    }
  });
  std::vector<QString>& tips = answered.texts;
  const struct {
    int command;
    QString url, told, copied;
  } cases[] = {
      {5003, "mailto:support@kzmouse.example", "请先安装配置邮件客户端！或复制地址：support@kzmouse.example",
       "support@kzmouse.example"},
      {5002, "man:kzMouse(1)", "无法打开帮助，请在终端中运行：man kzMouse", "man kzMouse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Each case runs twice: first with the opener succeeding, then with it failing.
    mailWorks = true;
    openedUrls.clear();
    tips.clear();
    copyButtons = 0;
    page->RunCommand(c.command);
    // A short wait gives any tip time to appear before checking that none did.
    QTest::qWait(20);
    EXPECT_EQ(openedUrls, std::vector<QString>{c.url});
    EXPECT_TRUE(tips.empty()) << "opened: nothing to tell";

    mailWorks = false;
    // Cleared so that the clipboard check below sees only what the copy button put there.
    QGuiApplication::clipboard()->clear();
    page->RunCommand(c.command);
    EXPECT_EQ(tips, std::vector<QString>{c.told});
    EXPECT_EQ(copyButtons, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    EXPECT_EQ(page->StatusText()->text(), c.told);
  }
}

TEST_F(SupportPageTest, StatusLinesShowTogetherInTheTipBox) {
  Make(false, true);
  server->ServeSigned(kManifestUrl, "[kz]\nver=1.17\nhardver=0.3\n" + Hashes());
  QString seen;
  QTimer watcher;
  // Every 20 ms the open tip's text is recorded; the tip is closed only once the final line has
  // joined it.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (kzgui::kit::CDlgTIp* tip = kzgui::kit::CDlgTIp::Current()) {
      seen = tip->text();
      if (seen.contains("软件版本已是最新版！")) kzgui::kit::CDlgTIp::CloseOpen();
    }
  });
  watcher.start(20);
  page->RunCommand(5001);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.contains("软件版本已是最新版！") && !kzgui::kit::CDlgTIp::Current(); },
                              10000));
  // Both status lines share one tip, separated by CRLF.
  EXPECT_EQ(seen, "正在检查...\r\n软件版本已是最新版！");
}

TEST_F(SupportPageTest, TheSilentCheckMarksANewVersion) {
  // Served before Make, because the silent check starts as soon as the page is created.
  server->ServeSigned(kManifestUrl, "[kz]\nver=1.18\nhardver=0.3\n" + Hashes());
  Make(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->NewVersionLabel()->text() == "有新版本！"; }, 10000));
  // The silent check marks the label only and leaves the status line empty.
  EXPECT_EQ(page->StatusText()->text(), "");
}

// In the main window's slot 4: the bar follows a download and the window stays responsive. With
// KZ_UPDATE_SHOTS_DIR set (and a display), the screen is captured while the download is held.
TEST_F(SupportPageTest, TheBarFollowsADownloadInTheMainWindow) {
  // This local server hides the fixture's server for the rest of the test.
  auto server = std::make_shared<SlowArchiveServer>();
  server->fast.ServeSigned(kManifestUrl, "[kz]\nver=1.18\npath=http://updates:4778/kz118.zip\nhardver=0.3\n" +
                                             Hashes("", std::string(1000000, 'z')));
  server->held.body = std::string(1000000, 'z');
  kzgui::CDlgMain::Options options;
  options.services = services.get();
  options.pages = kzgui::CDlgMain::DefaultPages();
  options.useTray = false;
  const kz::update::KeySources trusted = kztest::UpdateSigner::Shared().TrustIn(keys.path());
  // Slot 4's factory is replaced so the support page uses the slow server and the test's trusted
  // keys.
  options.pages[4] = [server, trusted](QWidget* parent, kz::app::Services& s) {
    kzgui::CDlgSupport::Options page;
    page.services = &s;
    page.downloader = server;
    page.manifestUrl = kManifestUrl;
    page.updateKeys = trusted;
    page.checkDelayMs = 0;
    page.silentCheck = false;
    page.useTipBox = false;
    page.handOff = [] {};
    return new kzgui::CDlgSupport(std::move(page), parent);
  };
  window = std::make_unique<kzgui::CDlgMain>(std::move(options));
  window->show();
  // The window shows its first page half a second after it opens; the support tab comes after.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == 0; }, 5000));
  window->RunCommand(kzgui::CDlgMain::kFirstTab + 4);
  ASSERT_EQ(window->CurrentPage(), 4);
  auto* support = qobject_cast<kzgui::CDlgSupport*>(window->Page(4));
  ASSERT_NE(support, nullptr);
  support->RunCommand(kzgui::CDlgSupport::kCheck);
  ASSERT_TRUE(QTest::qWaitFor([&] { return support->ProgressBar()->isVisible(); }, 10000));
  // Both values come from the 2/5 progress the held download reports before it waits.
  EXPECT_EQ(support->ProgressBar()->value(), 400);
  EXPECT_EQ(support->ProgressBar()->format(), QString("400000 / 1000000"));
  EXPECT_EQ(support->StatusText()->text(), "正在下载更新...");
  // The screenshot is taken only with a non-empty folder set and a display present.
  if (const char* shots = std::getenv("KZ_UPDATE_SHOTS_DIR"); shots && *shots && std::getenv("DISPLAY")) {
    QTest::qWait(500);
    QProcess::execute("import", {"-window", "root", QString(shots) + "/support_download.png"});
  }
  // Releasing the download lets the check go on to extraction.
  server->held.release = true;
  // The archive is no zip: the check ends with the extraction-failed line and the bar goes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !support->Model().ManualCheckRunning() && !support->ProgressBar()->isVisible(); },
                              10000));
  EXPECT_EQ(support->StatusText()->text(), "解压失败，请重试检查更新或重新下载驱动重新安装！");
}
