/*
 * Reads a base64 signature file and checks data against a list of PEM public keys.
 * ReadSignatureFile accepts only the exact 88-character encoding of a 64-byte signature, with an
 * optional trailing line end, and rejects any other text that would decode to the same bytes.
 * SignedByTrustedKey then tries each Ed25519 key in turn on the decoded signature.
 */
#include "update/signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "base/log.h"

namespace kz::update {
namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// 64 bytes take 88 characters: 21 whole groups of three bytes and a last one of one ("xx==").
constexpr size_t kEncodedSize = (kSignatureSize + 2) / 3 * 4;

}  // namespace

std::optional<Signature> ReadSignatureFile(std::string_view text) {
  // At most one trailing CRLF or LF is removed; anything else beyond 88 characters is rejected.
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
    text.remove_suffix(2);
  else if (!text.empty() && text.back() == '\n')
    text.remove_suffix(1);
  if (text.size() != kEncodedSize || text[kEncodedSize - 1] != '=' || text[kEncodedSize - 2] != '=')
    return std::nullopt;
  Signature signature{};
  size_t out = 0;
  for (size_t group = 0; group < kEncodedSize; group += 4) {
    unsigned bits = 0;
    int padding = 0;
    for (size_t i = 0; i < 4; ++i) {
      const char c = text[group + i];
      int value = 0;
      // '=' is taken only in the last two places of the last group, counting as zero bits;
      // anywhere else it fails like any non-base64 character.
      if (c == '=' && group + 4 == kEncodedSize && i >= 2) {
        ++padding;
      } else if ((value = Base64Value(c)) < 0) {
        return std::nullopt;
      }
      bits = bits << 6 | static_cast<unsigned>(value);
    }
    const unsigned char bytes[3] = {static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits)};
    // Bits below the last whole byte must be zero, or two texts would stand for one signature.
    if (padding && (bytes[1] != 0 || bytes[2] != 0)) return std::nullopt;
    // The last group writes one byte, so 21 whole groups and one padded group fill exactly 64.
    for (int i = 0; i < 3 - padding; ++i) signature[out++] = bytes[i];
  }
  return signature;
}

bool SignedByTrustedKey(const std::vector<std::string>& pemKeys, std::string_view data, const Signature& signature) {
  for (const std::string& pem : pemKeys) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    // A key that fails to parse or is not Ed25519 is logged and passed over, not treated as a
    // failure of the whole check.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
      Log("update key skipped: not an Ed25519 public key in PEM form");
      continue;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 takes no digest, so init gets a null one and the data is verified in one call. The
    // first key that verifies gives true; an empty list gives false.
    if (context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1)
      return true;
  }
  return false;
}

}  // namespace kz::update
