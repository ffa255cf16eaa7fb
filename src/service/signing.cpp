/*
 * Implements the two signing subcommands. keygen makes an Ed25519 key pair with OpenSSL and writes
 * both keys as PEM. sign writes a base64 signature line of FILE to FILE.sig. RunSigningCommand
 * matches the exact argument shapes and calls either MakeSigningKeys, or ReadText, SignatureLine
 * and WriteNew in that order, printing any error. OpenSSL objects are held in unique_ptr with
 * their free functions, so every early return releases them.
 */
#include "signing.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace kzsvc {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// In exclusive mode O_EXCL makes the open fail when the file exists; otherwise an existing file is
// truncated. O_NOFOLLOW refuses a symbolic link as the last part of the path.
bool WriteNew(const std::string& path, const std::string& content, mode_t mode, bool exclusive, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC), mode);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  // An umask may have taken bits; a private key must end up 0600 whatever it was.
  const bool ok = ::fchmod(fd, mode) == 0 &&
                  ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // A short write, a failed fchmod or a failed close removes the partly written file.
  if (::close(fd) != 0 || !ok) {
    error = "cannot write " + path;
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // A size of zero or a failure gives an empty string.
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  text = out.str();
  // An empty file gives empty text and still succeeds; only a bad stream fails.
  return !in.bad();
}

}  // namespace

bool MakeSigningKeys(const std::string& privatePath, const std::string& publicPath, std::string& error) {
  EVP_PKEY* made = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                      EVP_PKEY_CTX_free);
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1) {
    error = "cannot make an Ed25519 key";
    return false;
  }
  Key key(made, EVP_PKEY_free);
  Bio privateBio(BIO_new(BIO_s_mem()), BIO_free), publicBio(BIO_new(BIO_s_mem()), BIO_free);
  // Passing no cipher writes the private key PEM unencrypted.
  if (!privateBio || !publicBio ||
      PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(publicBio.get(), key.get()) != 1) {
    error = "cannot write the keys as PEM";
    return false;
  }
  // The private key is written exclusively, so keygen never overwrites an existing one.
  if (!WriteNew(privatePath, BioText(privateBio.get()), 0600, true, error)) return false;
  // When the public key cannot be written, the private key is removed too, so no half pair
  // remains.
  if (!WriteNew(publicPath, BioText(publicBio.get()), 0644, false, error)) {
    ::unlink(privatePath.c_str());
    return false;
  }
  return true;
}

bool SignatureLine(const std::string& privatePath, const std::string& data, std::string& line, std::string& error) {
  std::string pem;
  if (!ReadText(privatePath, pem)) {
    error = "cannot read " + privatePath;
    return false;
  }
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  // Keys of any other type are refused.
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    error = privatePath + " holds no Ed25519 private key";
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // An Ed25519 signature is 64 bytes.
  unsigned char signature[64];
  std::size_t size = sizeof signature;
  // Ed25519 signs in one shot with no digest, so both the init and the sign pass nullptr for it.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size()) != 1) {
    error = "signing failed";
    return false;
  }
  // 64 bytes encode to 88 base64 characters; the extra byte holds EVP_EncodeBlock's terminating
  // NUL.
  unsigned char text[(sizeof signature + 2) / 3 * 4 + 1];
  const int length = EVP_EncodeBlock(text, signature, static_cast<int>(size));
  line = std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(length)) + "\n";
  return true;
}

int RunSigningCommand(const std::vector<std::string>& args) {
  std::string error;
  // Exactly three arguments are required: "keygen", the private path and the public path.
  if (args.size() == 3 && args[0] == "keygen") {
    if (!MakeSigningKeys(args[1], args[2], error)) {
      std::fprintf(stderr, "kz-service: %s\n", error.c_str());
      return 1;
    }
    std::printf("wrote %s (private, keep it off the update server) and %s\n", args[1].c_str(), args[2].c_str());
    return 0;
  }
  if (args.size() == 4 && args[0] == "sign" && args[1] == "--key") {
    const std::string& file = args[3];
    std::string data, line;
    // A read failure sets error, which skips the signing step.
    if (!ReadText(file, data)) error = "cannot read " + file;
    if (!error.empty() || !SignatureLine(args[2], data, line, error) ||
        !WriteNew(file + ".sig", line, 0644, false, error)) {
      std::fprintf(stderr, "kz-service: %s\n", error.c_str());
      return 1;
    }
    std::printf("wrote %s.sig\n", file.c_str());
    return 0;
  }
  std::fputs("usage: kz-service keygen PRIVATE.pem PUBLIC.pem\n"
             "       kz-service sign --key PRIVATE.pem FILE\n",
             stderr);
  // Any other argument shape prints the usage and returns 2.
  return 2;
}

}  // namespace kzsvc
