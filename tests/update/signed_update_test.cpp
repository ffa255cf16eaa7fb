// The update check over HTTP against the real kz-service of this build serving a folder made by
// the test: a manifest signed by the publisher's key with the hashes of both downloads updates;
// every other one is refused before anything is flashed or unpacked.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "update/downloader.h"
#include "update/update_check.h"
#include "update_fixture.h"

namespace {

using kz::update::CheckOutcome;

// kz-service --updates DIR on a free loopback port.
class UpdateServer {
 public:
  explicit UpdateServer(const std::string& dir) : log_(dir + "service.log") {
    const std::string binary = kztest::BinaryDir() + "kz-service";
    if (::access(binary.c_str(), X_OK) != 0) return;
    process_ = std::make_unique<kztest::ChildProcess>(
        std::vector<std::string>{binary, "--listen", "127.0.0.1:0", "--db", dir + "service.db", "--updates",
                                 dir + "updates", "--update-listen", "127.0.0.1:0"},
        std::vector<std::string>{}, log_);
    const std::string marker = "update server on ";
    // Polls the log until the marker and the address after it appear, or until the process has
    // exited; the wait's limit is 20.
    kztest::WaitFor(
        [&] {
          const std::string text = kztest::ReadAll(log_);
          const size_t at = text.find(marker), end = at == std::string::npos ? at : text.find(' ', at + marker.size());
          // Ending the wait because the child died leaves base_ empty, which the test's
          // ASSERT_FALSE on Base() then reports.
          if (end == std::string::npos) return !process_->Running();
          base_ = text.substr(at + marker.size(), end - at - marker.size()) + "/";
          return true;
        },
        20);
  }
  // "http://127.0.0.1:PORT/", or "" when it did not start.
  const std::string& Base() const { return base_; }

 private:
  // Path of the log file in the test's folder; the child's output goes there and the marker is
  // searched in it.
  std::string log_;
  // Null when the binary was not found; otherwise the running service.
  std::unique_ptr<kztest::ChildProcess> process_;
  std::string base_;
};

// Every regular file below `dir`, relative to it.
std::set<std::string> FileTree(const std::string& dir) {
  std::set<std::string> files;
  std::error_code error;
  // Errors go into `error` instead of throwing. A missing folder gives an empty set, which is what
  // the kInstalled case expects when nothing is written.
  for (auto it = std::filesystem::recursive_directory_iterator(dir, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) files.insert(std::filesystem::relative(it->path(), dir).string());
  return files;
}

// A one-record image at address FDFF with data 05, ended by CRLF; its SHA-256 goes into the
// manifest as hardsha256.
const std::string kImage = kztest::RecordLine("FDFF", "05") + "\r\n";

}  // namespace

TEST(SignedUpdate, OnlyAManifestSignedByATrustedKeyWithMatchingHashesUpdates) {
  if (::access((kztest::BinaryDir() + "kz-service").c_str(), X_OK) != 0) KZ_SKIP_UNLESS_REQUIRED("kz-service is not built");
  // A freshly made signer whose key is never handed to TrustIn, so its signatures must be refused
  // like a missing one.
  const kztest::UpdateSigner stranger;
  // Exactly one change is applied per case, after the manifest is built and signed over the real
  // files.
  enum Change { kNone, kUnsigned, kStrangerSigns, kEditedAfterSigning, kArchiveDiffers, kImageDiffers, kInstalled };
  const struct {
    Change change;
    std::string firmware;  // what the mouse runs: "0.5" leaves the image out of the check
    CheckOutcome outcome;
    // The last status line the check must have reported.
    std::string told;
  } cases[] = {
      {kNone, "0.3", CheckOutcome::kHandedOff, "解压完毕!"},
      {kUnsigned, "0.3", CheckOutcome::kNoUpdateInfo, "更新信息签名无效，已停止更新！"},
      {kStrangerSigns, "0.3", CheckOutcome::kNoUpdateInfo, "更新信息签名无效，已停止更新！"},
      {kEditedAfterSigning, "0.3", CheckOutcome::kNoUpdateInfo, "更新信息签名无效，已停止更新！"},
      {kArchiveDiffers, "0.5", CheckOutcome::kDownloadFailed, "正在下载更新..."},
      {kImageDiffers, "0.3", CheckOutcome::kFirmwareDownloadFailed, "固件下载失败！请重试"},
      // A key folder the user can write, for a program that looks installed (root-owned /usr).
      {kInstalled, "0.3", CheckOutcome::kNoUpdateInfo, "未配置更新密钥，无法检查更新！"},
  };
  // Each case gets its own folder, service and data folder, so nothing carries over from an
  // earlier case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    kztest::TempDir dir;
    const std::string updates = dir / "updates/";
    // An archive with one executable entry; a successful run must leave it as Update/kzMouse in
    // the data folder.
    ASSERT_TRUE(kztest::MakeZip(dir / "kz118.zip", {{"bin/kzMouse", "new", false, 0100755}}));
    kztest::Put(updates + "kz118.zip", kztest::ReadAll(dir / "kz118.zip"));
    kztest::Put(updates + "fw05.bin", kImage);
    UpdateServer server(dir.path());
    ASSERT_FALSE(server.Base().empty());
    // Both versions differ from what runs (1.17 and, except in kArchiveDiffers, 0.3), so an honest
    // manifest makes the check flash the image and then install the archive.
    std::string manifest = "[kz]\r\nver=1.18\r\npath=" + server.Base() + "kz118.zip\r\nhardver=0.5\r\nhardpath=" +
                           server.Base() + "fw05.bin\r\nsha256=" + kztest::Sha256Hex(kztest::ReadAll(dir / "kz118.zip")) +
                           "\r\nhardsha256=" + kztest::Sha256Hex(kImage) + "\r\n";
    kztest::WriteAll(updates + "kzver.txt", manifest);
    // The signature sits beside the manifest under the name kzver.txt.sig; kUnsigned serves none.
    if (c.change != kUnsigned)
      kztest::WriteAll(updates + "kzver.txt.sig", (c.change == kStrangerSigns ? stranger : kztest::UpdateSigner::Shared())
                                                      .Sign(manifest));
    // The appended path line changes the served manifest while the signature still covers the old
    // text.
    if (c.change == kEditedAfterSigning)
      kztest::WriteAll(updates + "kzver.txt", manifest + "path=" + server.Base() + "other.zip\r\n");
    // With firmware "0.5" the image is skipped, so the replaced archive is the first download to
    // fail its hash and the check stops right after starting that download.
    if (c.change == kArchiveDiffers) kztest::WriteAll(updates + "kz118.zip", "PK not what was signed");
    if (c.change == kImageDiffers) kztest::WriteAll(updates + "fw05.bin", kztest::RecordLine("FDFF", "06") + "\r\n");

    kztest::TempDir data;
    std::unique_ptr<kz::update::Downloader> downloader = kz::update::MakeHttpDownloader();
    std::vector<std::string> flashed, status;
    int handOffs = 0;
    kz::update::CheckEnvironment env;
    env.dataDir = data.path();
    env.manifestUrl = server.Base() + "kzver.txt";
    // Only the shared signer's key is trusted for this data folder.
    env.updateKeys = kztest::UpdateSigner::Shared().TrustIn(data.path());
    // A /usr/bin program directory makes the program look installed; with a user-writable key
    // folder the check refuses to start.
    if (c.change == kInstalled) env.updateKeys.programDir = "/usr/bin";
    env.softwareVersion = "1.17";
    env.firmwareVersion = [&] { return c.firmware; };
    env.downloader = downloader.get();
    // Records the image bytes and reports success through the comma expression's true.
    env.flash = [&](const std::string& path) { return flashed.push_back(kztest::ReadAll(path)), true; };
    env.status = [&](const std::string& line) { status.push_back(line); };
    env.handOff = [&] { ++handOffs; };
    env.startDelayMs = 0;
    // Taken before the check, so that `written` below holds only the files the check created.
    const std::set<std::string> before = FileTree(data.path());

    EXPECT_EQ(kz::update::RunManualCheck(env), c.outcome);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), c.told);
    std::set<std::string> written = FileTree(data.path());
    for (const std::string& file : before) written.erase(file);
    // An honest run flashes the image once, hands off once and leaves the saved manifest and the
    // unpacked file.
    if (c.change == kNone) {
      EXPECT_EQ(flashed, std::vector<std::string>{kImage});
      EXPECT_EQ(handOffs, 1);
      EXPECT_EQ(written, (std::set<std::string>{"ver.ini", "Update/kzMouse"}));
      continue;
    }
    // Nothing reached the mouse, nothing was unpacked, no download stayed.
    EXPECT_TRUE(flashed.empty());
    EXPECT_EQ(handOffs, 0);
    // Each refused case still saves ver.ini, except kInstalled, which writes nothing at all; no
    // download or unpacked file is left behind.
    EXPECT_EQ(written, c.change == kInstalled ? std::set<std::string>{} : std::set<std::string>{"ver.ini"});
  }
}
