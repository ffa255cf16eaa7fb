/*
 * Exercises RunManualCheck, RunSilentCheck and ExtractionFolder against FakeDownloader, which
 * serves manifests signed by the shared test key. CheckRun builds a CheckEnvironment whose
 * callbacks record status lines, flashed image bytes, recorded versions and hand-offs, and every
 * test compares those and the files in the data folder with what should happen. A manual check
 * flashes the image when hardver differs from the mouse and installs the archive when ver differs,
 * in that order. A manifest with a bad signature or missing hashes is refused before anything is
 * downloaded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "update/downloader.h"
#include "update/update_check.h"
#include "update/update_files.h"
#include "update_fixture.h"

namespace {

using kz::update::CheckOutcome;

const std::string kManifestUrl = "http://updates:4778/kzver.txt";
const std::string kImageUrl = "http://updates:4778/fw/fw05.bin";
const std::string kZipUrl = "http://updates:4778/kz118.zip";

// No line ending here, unlike the image of the signed-update test; the manifest carries this exact
// string's SHA-256.
const std::string kImage = kztest::RecordLine("FDFF", "05");

// The archive CheckRun::ServeArchive serves (minizip writes the same bytes each time).
const std::string& ArchiveBytes() {
  // Built once and reused, so every manifest can carry a hash computed ahead of the download.
  static const std::string bytes = [] {
    kztest::TempDir dir;
    // The second entry has no Unix mode; both entries must still come out under Update/.
    kztest::MakeZip(dir / "src.zip", {{"bin/kzMouse", "new", false, 0100755}, {"kz_update", "upd"}});
    return kztest::ReadAll(dir / "src.zip");
  }();
  return bytes;
}

// `extra` comes first, so its hashes hold over the ones of kImage and ArchiveBytes().
std::string Manifest(const std::string& ver, const std::string& hardver, const std::string& extra = "") {
  // Manifest("1.18", "0.5", "hardsha256=X\r\n") holds two hardsha256 lines, X first. The mismatch
  // tests refuse the image on X, so the first line of a key is the one that counts.
  return "[kz]\r\nver=" + ver + "\r\npath=" + kZipUrl + "\r\nhardver=" + hardver + "\r\nhardpath=" + kImageUrl +
         "\r\n" + extra + "sha256=" + kztest::Sha256Hex(ArchiveBytes()) + "\r\nhardsha256=" + kztest::Sha256Hex(kImage) +
         "\r\n";
}

// One check over a fake server, recording what it did.
struct CheckRun {
  kztest::TempDir dir;
  kztest::FakeDownloader server;
  // Remembers which versions this run has flashed; it lives across Manual() calls, so a second
  // call sees the first one's flash.
  kz::update::FlashedVersions flashed;
  std::string firmware = "0.3";
  std::vector<std::string> status;
  std::vector<std::string> flashedImages;  // contents handed to the flasher
  std::vector<std::string> recorded;
  bool flashResult = true;
  int handOffs = 0;
  // Read by the check; setting it before Manual() cancels the check at once.
  std::atomic<bool> cancel{false};

  // A fresh environment on each call that points into this run, so the server, the flashed
  // versions and the records persist across checks.
  kz::update::CheckEnvironment Env() {
    kz::update::CheckEnvironment env;
    env.dataDir = dir.path();
    env.manifestUrl = kManifestUrl;
    env.updateKeys = kztest::UpdateSigner::Shared().TrustIn(dir.path());
    env.softwareVersion = "1.17";
    env.firmwareVersion = [this] { return firmware; };
    env.downloader = &server;
    env.flashed = &flashed;
    env.flash = [this](const std::string& path) {
      flashedImages.push_back(kztest::ReadAll(path));
      return flashResult;
    };
    env.firmwareFlashed = [this](const std::string& version) { recorded.push_back(version); };
    env.status = [this](const std::string& line) { status.push_back(line); };
    env.handOff = [this] { ++handOffs; };
    env.cancel = &cancel;
    env.startDelayMs = 0;
    return env;
  }
  CheckOutcome Manual() { return kz::update::RunManualCheck(Env()); }
  // The local copy lets a test hash the archive with FileSha256 as the check would.
  void ServeArchive() {
    kztest::WriteAll(dir / "src.zip", ArchiveBytes());
    server.Serve(kZipUrl, ArchiveBytes());
  }
};

}  // namespace

// Equal versions download neither file; ver.ini holds the manifest byte for byte.
TEST(ManualCheck, MatchingVersionsChangeNothing) {
  CheckRun run;
  run.server.ServeSigned(kManifestUrl, Manifest("1.17", "0.3"));
  EXPECT_EQ(run.Manual(), CheckOutcome::kUpToDate);
  EXPECT_EQ(run.status, std::vector<std::string>{"软件版本已是最新版！"});
  EXPECT_TRUE(run.flashedImages.empty());
  EXPECT_EQ(run.server.Requests(kImageUrl) + run.server.Requests(kZipUrl), 0);
  EXPECT_EQ(kztest::ReadAll(run.dir / "ver.ini"), Manifest("1.17", "0.3"));
}

// Any difference in ver installs, even an older 1.16, and the firmware comes first.
TEST(ManualCheck, FirmwareFirstThenAnOlderSoftwareIsStillInstalled) {
  CheckRun run;
  run.server.ServeSigned(kManifestUrl, Manifest("1.16", "0.5"));
  run.server.Serve(kImageUrl, kImage);
  run.ServeArchive();
  EXPECT_EQ(run.Manual(), CheckOutcome::kHandedOff);
  EXPECT_EQ(run.status, (std::vector<std::string>{"正在下载固件更新...", "正在下载更新...", "下载完毕，正在解压...",
                                                  "解压完毕!"}));
  EXPECT_EQ(run.flashedImages, std::vector<std::string>{kImage});
  EXPECT_EQ(run.recorded, std::vector<std::string>{"0.5"});
  EXPECT_EQ(run.handOffs, 1);
  EXPECT_EQ(kztest::ReadAll(run.dir / "Update/kzMouse"), "new");
  EXPECT_EQ(kztest::ReadAll(run.dir / "Update/kz_update"), "upd");
  // The image and the archive are gone once used.
  EXPECT_FALSE(kztest::Exists(run.dir / "down/fw05.bin"));
  EXPECT_FALSE(kztest::Exists(run.dir / "down/kz118.zip"));
}

TEST(ManualCheck, AFailedFirmwareDownloadSkipsTheSoftware) {
  // An empty "hardver" differs from every firmware: each check tries the image first.
  for (int status : {404, 500, 0}) {
    CheckRun run;
    run.server.ServeSigned(kManifestUrl, Manifest("1.18", ""));
    // FakeDownloader writes the error page to the file like a real body, so the check must judge
    // by the status.
    if (status) run.server.Serve(kImageUrl, "<html>Not Found</html>", status);
    run.ServeArchive();
    EXPECT_EQ(run.Manual(), CheckOutcome::kFirmwareDownloadFailed) << status;
    EXPECT_EQ(run.status, (std::vector<std::string>{"正在下载固件更新...", "固件下载失败！请重试"})) << status;
    // An error page is never flashed, nor kept under the image's name.
    EXPECT_TRUE(run.flashedImages.empty());
    EXPECT_FALSE(kztest::Exists(run.dir / "down/fw05.bin"));
    // The archive is never requested after a failed image.
    EXPECT_EQ(run.server.Requests(kZipUrl), 0);
  }
}

// A failed flash records no version and removes the image, yet the check goes on; ver 1.17 is
// current, so it ends as up to date.
TEST(ManualCheck, AFailedFlashStillChecksTheSoftware) {
  CheckRun run;
  run.flashResult = false;
  run.server.ServeSigned(kManifestUrl, Manifest("1.17", "0.5"));
  run.server.Serve(kImageUrl, kImage);
  EXPECT_EQ(run.Manual(), CheckOutcome::kUpToDate);
  EXPECT_EQ(run.flashedImages.size(), 1u);
  EXPECT_TRUE(run.recorded.empty());
  EXPECT_FALSE(kztest::Exists(run.dir / "down/fw05.bin"));
  EXPECT_EQ(run.status.back(), "软件版本已是最新版！");
}

TEST(ManualCheck, AVersionFlashedOnceIsNotFlashedAgainInTheSameRun) {
  CheckRun run;
  run.server.ServeSigned(kManifestUrl, Manifest("1.17", "0.5"));
  run.server.Serve(kImageUrl, kImage);
  // FlashedVersions now holds 0.5, so a second check, with the mouse still at 0.3, neither
  // downloads nor flashes.
  EXPECT_EQ(run.Manual(), CheckOutcome::kUpToDate);
  run.status.clear();
  // The mouse still reports its old version.
  EXPECT_EQ(run.Manual(), CheckOutcome::kUpToDate);
  EXPECT_EQ(run.flashedImages.size(), 1u);
  EXPECT_EQ(run.server.Requests(kImageUrl), 1);
  EXPECT_EQ(run.status, std::vector<std::string>{"软件版本已是最新版！"});
  // A different version offered later is flashed.
  run.server.ServeSigned(kManifestUrl, Manifest("1.17", "0.6"));
  run.Manual();
  EXPECT_EQ(run.flashedImages.size(), 2u);
}

TEST(ManualCheck, ManifestFailures) {
  // A server that answers "not found" is reachable: the network is not what to check then.
  const std::string network = "无法获取更新信息，请检查网络！", noFile = "更新服务器上没有更新文件";
  const std::string badSignature = "更新信息签名无效，已停止更新！", noHash = "更新信息缺少校验值，已停止更新！";
  const std::string good = Manifest("1.18", "0.5");
  // Flipping character 10 of the base64 signature always changes it: 'A' becomes 'B', anything
  // else becomes 'A'.
  const std::string goodSignature = kztest::UpdateSigner::Shared().Sign(good);
  std::string flipped = goodSignature;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  const kztest::UpdateSigner stranger;
  const struct {
    int status;
    std::string body;
    std::string signature;  // "-": signed by the test key; "": none served
    std::string told;
  } cases[] = {{0, "", "-", network},
               {404, Manifest("1.18", "0.3"), "-", noFile},
               {500, Manifest("1.18", "0.3"), "-", network},
               {200, "[kz]\nhardver=0.3\nsha256=00\nhardsha256=00\n", "-", network},
               {200, "garbage", "-", noHash},
               {200, good, "", badSignature},
               {200, good, "not base64 at all\n", badSignature},
               {200, good, goodSignature + goodSignature, badSignature},
               {200, good, flipped, badSignature},
               {200, good, stranger.Sign(good), badSignature},
               {200, good + "path=http://elsewhere/x.zip\r\n", goodSignature, badSignature},
               {200, "[kz]\nver=1.18\nhardsha256=" + kztest::Sha256Hex(kImage) + "\n", "-", noHash},
               {200, "[kz]\nver=1.18\nsha256=" + kztest::Sha256Hex(ArchiveBytes()) + "\n", "-", noHash}};
  for (const auto& c : cases) {
    CheckRun run;
    run.ServeArchive();
    run.server.Serve(kImageUrl, kImage);
    // "-" serves the body with a matching signature at c.status; otherwise the raw body, plus the
    // given signature text when there is one.
    if (c.status && c.signature == "-") {
      run.server.ServeSigned(kManifestUrl, c.body, c.status);
    } else if (c.status) {
      run.server.Serve(kManifestUrl, c.body, c.status);
      if (!c.signature.empty()) run.server.Serve(kManifestUrl + ".sig", c.signature);
    }
    EXPECT_EQ(run.Manual(), CheckOutcome::kNoUpdateInfo) << c.status << c.body;
    EXPECT_EQ(run.status, std::vector<std::string>{c.told}) << c.status << c.body;
    // Refused before anything was fetched, flashed or unpacked.
    EXPECT_EQ(run.server.Requests(kImageUrl) + run.server.Requests(kZipUrl), 0) << c.body;
    EXPECT_TRUE(run.flashedImages.empty());
    EXPECT_FALSE(kztest::Exists(run.dir / "down")) << c.body;
    EXPECT_FALSE(kztest::Exists(run.dir / "Update")) << c.body;
  }
}

TEST(ManualCheck, WithoutATrustedKeyNothingIsOffered) {
  CheckRun run;
  run.ServeArchive();
  run.server.ServeSigned(kManifestUrl, Manifest("1.18", "0.5"));
  kz::update::CheckEnvironment env = run.Env();
  // No usable key: the system folder does not exist, the user folder is empty, and the program
  // folder is the test folder.
  env.updateKeys = {.systemDir = run.dir / "none", .userDir = "", .programDir = run.dir.path()};
  EXPECT_EQ(kz::update::RunManualCheck(env), CheckOutcome::kNoUpdateInfo);
  EXPECT_EQ(run.status, std::vector<std::string>{"未配置更新密钥，无法检查更新！"});
  // Without a key the manifest is not even requested.
  EXPECT_EQ(run.server.Requests(kManifestUrl), 0);
  std::vector<std::string> labels;
  EXPECT_FALSE(kz::update::RunSilentCheck(env, [&](const std::string& l) { labels.push_back(l); }));
  // The silent check only clears its label and reports no new version.
  EXPECT_EQ(labels, std::vector<std::string>{""});
}

TEST(ManualCheck, VerifiedDownloadsRefuseAMismatch) {
  CheckRun run;
  run.ServeArchive();
  run.server.Serve(kImageUrl, kImage);
  // Has the form of a SHA-256 hex string but matches neither download.
  const std::string wrong(64, '0');
  run.server.ServeSigned(kManifestUrl, Manifest("1.18", "0.5", "hardsha256=" + wrong + "\r\n"));
  EXPECT_EQ(run.Manual(), CheckOutcome::kFirmwareDownloadFailed);
  EXPECT_TRUE(run.flashedImages.empty());
  EXPECT_FALSE(kztest::Exists(run.dir / "down/fw05.bin"));

  // The image's hash right (in upper case), the archive's wrong: nothing after "正在下载更新...".
  kztest::WriteAll(run.dir / "image", kImage);
  // The upper-case image hash is still accepted, so hash comparison ignores case.
  std::string imageHash = kz::update::FileSha256(run.dir / "image");
  for (char& c : imageHash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  run.server.ServeSigned(kManifestUrl,
                   Manifest("1.18", "0.5", "hardsha256=" + imageHash + "\r\nsha256=" + wrong + "\r\n"));
  run.status.clear();
  // The image passes and is flashed, then the archive fails its hash; it is deleted and nothing is
  // unpacked.
  EXPECT_EQ(run.Manual(), CheckOutcome::kDownloadFailed);
  EXPECT_EQ(run.flashedImages.size(), 1u);
  EXPECT_EQ(run.status.back(), "正在下载更新...");
  EXPECT_FALSE(kztest::Exists(run.dir / "down/kz118.zip"));
  EXPECT_FALSE(kztest::Exists(run.dir / "Update"));
  EXPECT_EQ(run.handOffs, 0);

  // Both right: installed.
  const std::string zipHash = kz::update::FileSha256(run.dir / "src.zip");
  // hardver 0.6 is new to FlashedVersions, so the image is flashed again before the archive is
  // installed.
  run.server.ServeSigned(kManifestUrl, Manifest("1.18", "0.6", "hardsha256=" + imageHash + "\r\nsha256=" + zipHash + "\r\n"));
  EXPECT_EQ(run.Manual(), CheckOutcome::kHandedOff);
}

TEST(ManualCheck, ABadArchiveIsNotHandedOver) {
  CheckRun run;
  // The hash matches, so "not a zip" is downloaded and fails only when it is unpacked.
  run.server.ServeSigned(kManifestUrl, Manifest("1.18", "0.3", "sha256=" + kztest::Sha256Hex("not a zip") + "\r\n"));
  run.server.Serve(kZipUrl, "not a zip");
  EXPECT_EQ(run.Manual(), CheckOutcome::kExtractFailed);
  EXPECT_EQ(run.status, (std::vector<std::string>{"正在下载更新...", "解压失败，请重试检查更新或重新下载驱动重新安装！"}));
  // "../../evil" would land outside the extraction folder; the whole archive must be refused and
  // nothing may escape.
  ASSERT_TRUE(kztest::MakeZip(run.dir / "slip.zip", {{"ok.txt", "ok"}, {"../../evil", "evil"}}));
  run.server.Serve(kZipUrl, kztest::ReadAll(run.dir / "slip.zip"));
  run.server.ServeSigned(kManifestUrl,
                         Manifest("1.18", "0.3", "sha256=" + kztest::Sha256Hex(kztest::ReadAll(run.dir / "slip.zip")) + "\r\n"));
  run.status.clear();
  EXPECT_EQ(run.Manual(), CheckOutcome::kExtractFailed);
  EXPECT_EQ(run.status.back(), "解压失败，请重试检查更新或重新下载驱动重新安装！");
  EXPECT_FALSE(kztest::Exists(run.dir.path() + "../evil"));
  // The failed zip stays in down/, unlike the image and archive of a successful run.
  EXPECT_TRUE(kztest::Exists(run.dir / "down/kz118.zip"));  // a zip that failed stays
  EXPECT_EQ(run.handOffs, 0);
}

TEST(ManualCheck, ACancelEndsItQuietly) {
  CheckRun run;
  run.server.ServeSigned(kManifestUrl, Manifest("1.18", "0.3"));
  // Set before the start: the check returns kCancelled without reporting any status.
  run.cancel = true;
  EXPECT_EQ(run.Manual(), CheckOutcome::kCancelled);
  EXPECT_TRUE(run.status.empty());
}

TEST(SilentCheck, MarksANewVersion) {
  const struct {
    std::string manifest;
    int status;
    bool isNew;
  } cases[] = {{Manifest("1.17", "0.3"), 200, false},
               {Manifest("1.16", "0.3"), 200, true},
               {Manifest("1.17", "0.4"), 200, true},
               {Manifest("1.18", "0.3"), 404, false}};
  for (const auto& c : cases) {
    CheckRun run;
    run.server.ServeSigned(kManifestUrl, c.manifest, c.status);
    std::vector<std::string> labels;
    EXPECT_EQ(kz::update::RunSilentCheck(run.Env(), [&](const std::string& l) { labels.push_back(l); }), c.isNew);
    std::vector<std::string> expected{""};
    if (c.isNew) expected.push_back("有新版本！");
    EXPECT_EQ(labels, expected);
    // The silent check saves the manifest as ver2.ini, only after a 200, and never touches
    // ver.ini.
    EXPECT_EQ(kztest::Exists(run.dir / "ver2.ini"), c.status == 200);
    EXPECT_FALSE(kztest::Exists(run.dir / "ver.ini"));
  }
}

// ExtractionFolder gives the data folder's Update/ unless a file already holds that name; then it
// falls back to the folder passed in.
TEST(ExtractionFolder, AFileInTheWayKeepsTheArchivesOwnFolder) {
  kztest::TempDir dir;
  EXPECT_EQ(kz::update::ExtractionFolder(dir.path(), dir / "down/kz"), dir / "Update");
  kztest::WriteAll(dir / "Update", "x");
  EXPECT_EQ(kz::update::ExtractionFolder(dir.path(), dir / "down/kz"), dir / "down/kz");
}
