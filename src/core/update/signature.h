#pragma once
// The signature of the update manifest: "kzver.txt.sig" holds the Ed25519 signature of the exact
// bytes of "kzver.txt", base64 on one line. A manifest is believed only when one of the trusted
// public keys (PEM SubjectPublicKeyInfo) made that signature.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::update {

inline constexpr size_t kSignatureSize = 64;
using Signature = std::array<unsigned char, kSignatureSize>;

// The signature file's one line: standard base64 (padding required) of exactly 64 bytes, then at
// most one line end ("\n" or "\r\n"). Anything else (blanks, a second line, other sizes, stray
// characters) is no signature at all.
std::optional<Signature> ReadSignatureFile(std::string_view text);

// True when a key in `pemKeys` is an Ed25519 public key whose signature over `data` `signature`
// is. Keys that do not parse or are of another kind are skipped (and logged).
bool SignedByTrustedKey(const std::vector<std::string>& pemKeys, std::string_view data, const Signature& signature);

}  // namespace kz::update
