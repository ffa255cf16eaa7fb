/*
 * Runs the update flows on a worker thread: each check waits its start delay, fetches the manifest
 * and its signature, verifies the signature against the trusted keys before parsing anything, and
 * then compares versions. The manual check first flashes a firmware that differs from the running
 * one and was not flashed in this run, then downloads, hash-checks and extracts a differing
 * software version and hands off. The silent check only reports whether anything differs. A null
 * cancel pointer means a flow is never cancelled.
 */
#include "update/update_check.h"

#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "base/log.h"
#include "base/paths.h"
#include "update/manifest.h"
#include "update/signature.h"
#include "update/unzipper.h"
#include "update/update_files.h"
#include "update/update_texts.h"

namespace kz::update {
namespace {

bool Cancelled(const CheckEnvironment& env) { return env.cancel && env.cancel->load(); }

void Status(const CheckEnvironment& env, const char* line) {
  if (env.status) env.status(line);
}

const std::atomic<bool>& CancelFlag(const CheckEnvironment& env) {
  static const std::atomic<bool> never{false};
  return env.cancel ? *env.cancel : never;
}

// The start-up wait of a check, cut short by the cancel flag.
bool Wait(const CheckEnvironment& env) {
  // Polls every 20 ms, so a cancel is seen within about that time; a delay of 0 or less skips the
  // loop, leaving only the final check.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(env.startDelayMs);
  while (std::chrono::steady_clock::now() < end) {
    if (Cancelled(env)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !Cancelled(env);
}

const char* FetchManifest(const CheckEnvironment& env, const char* fileName, const std::vector<std::string>& keys,
                          Manifest& manifest) {
  if (!env.downloader) return text::kNoUpdateInfo;
  // Without a downloader the manifest counts as not fetched.
  return FetchManifest(*env.downloader, env.manifestUrl, env.dataDir + fileName, keys, manifest, CancelFlag(env));
}

// "down/" + the URL's last part, with the folder made first; empty when the download failed.
std::string Fetch(const CheckEnvironment& env, const std::string& url, const std::string& sha256) {
  const std::string path = DownloadPath(env.dataDir, url);
  if (!CreateFolder(env.dataDir + kDownloadFolderName)) return {};
  if (!DownloadVerified(*env.downloader, url, path, sha256, env.progress, CancelFlag(env))) return {};
  return path;
}

bool FirmwareIsNew(const CheckEnvironment& env, const Manifest& manifest) {
  const std::string running = env.firmwareVersion ? env.firmwareVersion() : std::string();
  // Without a firmwareVersion reader the running version is empty, so any non-empty hardver counts
  // as new.
  return manifest.hardver != running && !(env.flashed && env.flashed->Has(manifest.hardver));
}

}  // namespace

const char* FetchManifest(Downloader& downloader, const std::string& url, const std::string& path,
                          const std::vector<std::string>& keys, Manifest& manifest, const std::atomic<bool>& cancel) {
  manifest = {};
  if (keys.empty()) {
    Log("update check stopped: no update key is configured");
    return text::kNoUpdateKey;
  }
  DownloadResult reply;
  // A 404 after a completed transfer means the server has no such file; every other failure is
  // reported as no usable answer.
  if (!DownloadVerified(downloader, url, path, "", {}, cancel, &reply))
    return reply.transferred && reply.httpStatus == 404 ? text::kNoUpdateFile : text::kNoUpdateInfo;
  const std::string signaturePath = path + ".sig";
  // reply is reused here, so the HTTP status logged below is the signature download's, not the
  // manifest's.
  const bool signatureCame = DownloadVerified(downloader, url + ".sig", signaturePath, "", {}, cancel, &reply);
  if (cancel.load()) return text::kNoUpdateInfo;
  // The bytes checked are the bytes read: the file is read once, then verified, then parsed.
  std::string content, signatureText;
  if (!paths::ReadFile(path, content)) return text::kNoUpdateInfo;
  // The signature file is read only when its download succeeded, and is removed right after in
  // either case.
  const bool signatureRead = signatureCame && paths::ReadFile(signaturePath, signatureText);
  ::unlink(signaturePath.c_str());
  if (!signatureRead) {
    Log("update manifest %s refused: its signature could not be fetched (HTTP %d)", url.c_str(), reply.httpStatus);
    return text::kBadUpdateSignature;
  }
  const std::optional<Signature> signature = ReadSignatureFile(signatureText);
  if (!signature) {
    Log("update manifest %s refused: its signature file is malformed", url.c_str());
    return text::kBadUpdateSignature;
  }
  // Verification runs on content, the same bytes ReadManifest parses next, so no member of an
  // unsigned text is ever read.
  if (!SignedByTrustedKey(keys, content, *signature)) {
    Log("update manifest %s refused: not signed by a trusted key (%zu known)", url.c_str(), keys.size());
    return text::kBadUpdateSignature;
  }
  Manifest read = ReadManifest(content);
  // Both hashes are required because Fetch checks the firmware image and the archive against them.
  if (read.sha256.empty() || read.hardsha256.empty()) {
    Log("update manifest %s refused: it lacks %s", url.c_str(), read.sha256.empty() ? "sha256" : "hardsha256");
    return text::kMissingUpdateHash;
  }
  manifest = std::move(read);
  return nullptr;
}

std::string ExtractionFolder(const std::string& dataDir, const std::string& archiveDefaultFolder) {
  const std::string folder = dataDir + kUpdateFolderName;
  struct stat st{};
  // lstat does not follow links: when nothing is there or a real folder is, Update is used; a file
  // or symbolic link of that name makes the archive's own folder the target.
  if (::lstat(folder.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return folder;
  return archiveDefaultFolder;
}

CheckOutcome RunManualCheck(const CheckEnvironment& env) {
  if (!Wait(env)) return CheckOutcome::kCancelled;
  Manifest manifest;
  // The keys are gathered again for each check, so key files placed or removed in between count at
  // once.
  const char* problem = FetchManifest(env, kManualManifestName, TrustedUpdateKeys(env.updateKeys), manifest);
  // A manifest without ver is treated like none; after a cancel, no status line is added.
  if (problem || manifest.ver.empty()) {
    if (Cancelled(env)) return CheckOutcome::kCancelled;
    Status(env, problem ? problem : text::kNoUpdateInfo);
    return CheckOutcome::kNoUpdateInfo;
  }

  if (FirmwareIsNew(env, manifest)) {
    Status(env, text::kDownloadingFirmware);
    const std::string image = Fetch(env, manifest.hardpath, manifest.hardsha256);
    if (Cancelled(env)) return CheckOutcome::kCancelled;
    if (image.empty()) {
      Status(env, text::kFirmwareDownloadFailed);
      return CheckOutcome::kFirmwareDownloadFailed;
    }
    // A missing or failed flash does not end the check: the image is removed, the versions are
    // refreshed and the software step follows.
    const bool flashed = env.flash && env.flash(image);
    if (flashed) {
      if (env.flashed) env.flashed->Remember(manifest.hardver);
      if (env.firmwareFlashed) env.firmwareFlashed(manifest.hardver);
    }
    ::unlink(image.c_str());
    if (env.refreshVersions) env.refreshVersions();
    if (Cancelled(env)) return CheckOutcome::kCancelled;
  }

  // Only equality counts as up to date; any other version, older too, is downloaded.
  if (manifest.ver == env.softwareVersion) {
    Status(env, text::kSoftwareIsNewest);
    return CheckOutcome::kUpToDate;
  }
  Status(env, text::kDownloading);
  const std::string archive = Fetch(env, manifest.path, manifest.sha256);
  if (Cancelled(env)) return CheckOutcome::kCancelled;
  if (archive.empty()) return CheckOutcome::kDownloadFailed;

  CUnzipper unzipper;
  if (!unzipper.OpenArchive(archive)) {
    Log("update archive %s: %s", archive.c_str(), unzipper.Problem().c_str());
    Status(env, text::kExtractFailed);
    return CheckOutcome::kExtractFailed;
  }
  Status(env, text::kExtracting);
  const std::string folder = ExtractionFolder(env.dataDir, unzipper.DefaultOutputFolder());
  if (!unzipper.ExtractAll(folder)) {
    Log("update archive %s: %s", archive.c_str(), unzipper.Problem().c_str());
    Status(env, text::kExtractFailed);
    unzipper.Close();
    return CheckOutcome::kExtractFailed;
  }
  // The archive is removed only after a full extraction; after a failure it stays in down/.
  unzipper.Close();
  ::unlink(archive.c_str());
  Status(env, text::kExtracted);
  if (Cancelled(env)) return CheckOutcome::kCancelled;
  if (env.handOff) env.handOff();
  return CheckOutcome::kHandedOff;
}

bool RunSilentCheck(const CheckEnvironment& env, const std::function<void(const std::string& label)>& label) {
  if (!Wait(env)) return false;
  // The empty label clears an earlier new-version label before this check's result is known.
  if (label) label("");
  // Without a key nothing can be offered; the silent check leaves telling so (and the log line) to
  // the check the user asks for.
  const std::vector<std::string> keys = TrustedUpdateKeys(env.updateKeys);
  // No key means no manifest can be believed, so this returns false without telling the user.
  if (keys.empty()) return false;
  Manifest manifest;
  if (FetchManifest(env, kSilentManifestName, keys, manifest)) return false;
  bool isNew = false;
  if (manifest.ver != env.softwareVersion) isNew = true;
  if (FirmwareIsNew(env, manifest)) isNew = true;
  if (isNew && label) label(text::kNewVersion);
  return isNew;
}

}  // namespace kz::update
