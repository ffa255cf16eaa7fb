/*
 * Tests for update signatures: which texts are read as a signature file, which keys and data make
 * a signature count, and which key folders are trusted given their owner, their modes and where
 * the program lives. Signatures come from the process's shared test key, and the folder-ownership
 * test needs root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "update/signature.h"
#include "update/trusted_keys.h"
#include "update_fixture.h"

namespace {

using kz::update::ReadSignatureFile;

const std::string kData = "[kz]\r\nver=1.18\r\n";

// The signature line without its line end.
std::string Line() {
  // Sign ends its text with "\n", which is removed so the cases can add their own endings.
  std::string line = kztest::UpdateSigner::Shared().Sign(kData);
  line.pop_back();
  return line;
}

}  // namespace

TEST(SignatureFile, OnlyOneCanonicalLineIsASignature) {
  const std::string line = Line();
  const struct {
    std::string text;
    bool taken;
  } cases[] = {{line, true},
               {line + "\n", true},
               {line + "\r\n", true},
               {line + "\n\n", false},
               {" " + line, false},
               {line + " ", false},
               {line.substr(1), false},
               {line.substr(0, 86) + "A=", false},
               {line.substr(0, 86), false},
               {line.substr(0, 84) + "*A==", false},
               {line + line, false},
               {"", false}};
  // 64 signature bytes encode to 88 characters, 86 of data and "==", so dropping a character,
  // changing the padding or adding a character outside the alphabet breaks that shape.
  for (const auto& c : cases) EXPECT_EQ(ReadSignatureFile(c.text).has_value(), c.taken) << c.text;
  // Bits below the last byte: only the text with them zero stands for the signature.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The 64th byte fills characters 84 and 85; character 85 carries its lowest 2 bits in its top 2
  // bits (mask 0x30) and 4 bits with nothing under them, so of the 16 variants only the one with
  // those 4 bits zero is taken.
  const size_t high = alphabet.find(line[85]) & 0x30;
  int taken = 0;
  for (size_t low = 0; low < 16; ++low)
    taken += ReadSignatureFile(line.substr(0, 85) + alphabet[high | low] + "==").has_value();
  EXPECT_EQ(taken, 1);
}

TEST(SignatureFile, OnlyATrustedKeysSignatureOverTheExactBytesCounts) {
  const kztest::UpdateSigner stranger;
  const auto signature = ReadSignatureFile(Line());
  ASSERT_TRUE(signature);
  const std::string trusted = kztest::UpdateSigner::Shared().PublicPem();
  const struct {
    std::vector<std::string> keys;
    std::string data;
    bool good;
  } cases[] = {{{trusted}, kData, true},
               {{"no key", stranger.PublicPem(), trusted}, kData, true},
               {{stranger.PublicPem()}, kData, false},
               {{}, kData, false},
               {{trusted}, kData + "\r\n", false},
               {{trusted}, kData.substr(1), false}};
  // One trusted key among several, with unreadable entries around it, is enough; an empty list, a
  // stranger's key alone, or the data with a line end added or its first byte removed fail.
  for (const auto& c : cases) EXPECT_EQ(kz::update::SignedByTrustedKey(c.keys, c.data, *signature), c.good) << c.data;
}

// Which key folders count: root's own for every program, the user's only for one that is not
// installed. The folder's and files' owner and modes decide.
TEST(TrustedKeys, OnlyFoldersAndFilesOnlyRootCanChangeCountForTheSystem) {
  if (::geteuid() != 0) KZ_SKIP_UNLESS_REQUIRED("needs files owned by root");
  const std::string pem = kztest::UpdateSigner::Shared().PublicPem();
  const struct {
    const char* what;
    unsigned folderMode, fileMode;
    bool strangerOwnsFile, link;
    size_t keys;
  } cases[] = {{"root's", 0755, 0644, false, false, 1},
               {"group-writable folder", 0775, 0644, false, false, 0},
               {"other-writable file", 0755, 0646, false, false, 0},
               {"file of another user", 0755, 0644, true, false, 0},
               {"a link to a key", 0755, 0644, false, true, 0}};
  for (const auto& c : cases) {
    kztest::TempDir dir;
    const std::string keys = dir / "keys";
    ASSERT_EQ(::mkdir(keys.c_str(), c.folderMode), 0);
    ::chmod(keys.c_str(), c.folderMode);
    const std::string file = c.link ? dir / "elsewhere.pem" : keys + "/a.pem";
    kztest::WriteAll(file, pem);
    ::chmod(file.c_str(), c.fileMode);
    if (c.link) {
      ASSERT_EQ(::symlink(file.c_str(), (keys + "/a.pem").c_str()), 0);
    }
    if (c.strangerOwnsFile) {
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    kztest::WriteAll(keys + "/notes.txt", "not a key file");
    EXPECT_EQ(kz::update::TrustedUpdateKeys({.systemDir = keys, .userDir = "", .programDir = "/usr/bin"}).size(), c.keys)
        << c.what;
  }
}

TEST(TrustedKeys, TheUsersFolderCountsOnlyForAProgramThatIsNotInstalled) {
  kztest::TempDir dir;
  const kz::update::KeySources sources = kztest::UpdateSigner::Shared().TrustIn(dir.path());
  ::chmod(sources.userDir.c_str(), 0777);  // anyone's folder: fine for a build folder's program
  const struct {
    std::string programDir;
    size_t keys;
  } cases[] = {{dir.path() + "build", 1}, {"/usr/bin", 0}, {"/usr/local/bin", 0}, {"/opt/kz", 0}, {"", 0}};
  for (const auto& c : cases) {
    kz::update::KeySources s = sources;
    s.programDir = c.programDir;
    // Only the program in the test's own build folder counts the user's folder, even though anyone
    // may write to it; system prefixes and an empty program folder do not.
    EXPECT_EQ(kz::update::TrustedUpdateKeys(s).size(), c.keys) << c.programDir;
  }
  // A prefix counts only as a whole folder name: /usrx/bin is not under /usr.
  EXPECT_FALSE(kz::update::InstalledUnderRootPrefix("/usrx/bin"));
  EXPECT_TRUE(kz::update::InstalledUnderRootPrefix("/usr"));
}
