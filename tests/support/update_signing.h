#pragma once
// A publisher's key made on the spot: tests sign their update manifests with it and trust it
// through a key folder of their own, as KZMOUSE_UPDATE_KEYS does.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "support/test_support.h"
#include "update/trusted_keys.h"

namespace kztest {

class UpdateSigner {
 public:
  UpdateSigner() {
    EVP_PKEY* key = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        EVP_PKEY_CTX_free);
    if (context && EVP_PKEY_keygen_init(context.get()) == 1) EVP_PKEY_keygen(context.get(), &key);
    key_.reset(key);
  }
  // The process's one test key (key generation is not free).
  static const UpdateSigner& Shared() {
    static const UpdateSigner signer;
    return signer;
  }

  std::string PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key_.get());
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
  }
  // The signature file's content for `bytes`: base64 on one line.
  std::string Sign(const std::string& bytes) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t size = sizeof signature;
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    unsigned char text[4 * 64 / 3 + 4];
    const int length = EVP_EncodeBlock(text, signature, static_cast<int>(size));
    return std::string(reinterpret_cast<char*>(text), static_cast<size_t>(length)) + "\n";
  }
  // Puts the public key into dir + "keys/" and names that folder as the only key place of a
  // program in `dir` (not installed).
  kz::update::KeySources TrustIn(const std::string& dir) const {
    ::mkdir((dir + "keys").c_str(), 0700);
    WriteAll(dir + "keys/publisher.pem", PublicPem());
    return {.systemDir = "", .userDir = dir + "keys", .programDir = dir};
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
};

// The lower-case hex SHA-256 of `bytes`.
inline std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
  return out;
}

}  // namespace kztest
