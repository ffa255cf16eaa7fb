// The manifest's signature file comes from the update server: any bytes.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "update/signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto signature = kz::update::ReadSignatureFile(text);
  if (!signature) return 0;
  // Taken only as the one canonical text of its 64 bytes, with at most one line end after it.
  unsigned char encoded[89];
  const int length = EVP_EncodeBlock(encoded, signature->data(), static_cast<int>(signature->size()));
  const std::string canonical(reinterpret_cast<char*>(encoded), static_cast<size_t>(length));
  KZ_FUZZ_CHECK(text == canonical || text == canonical + "\n" || text == canonical + "\r\n");
  // Checking it against a key that is no key is refused, never a crash.
  KZ_FUZZ_CHECK(!kz::update::SignedByTrustedKey({"not a key", std::string(text)}, text, *signature));
  return 0;
}
