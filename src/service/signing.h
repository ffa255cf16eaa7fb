#pragma once
// The publisher's side of signed updates: an Ed25519 key pair and the signature file of the
// update manifest ("FILE.sig": the signature of FILE's exact bytes, base64 on one line).
#include <string>
#include <vector>

namespace kzsvc {

// Writes a new private key (PKCS#8 PEM, mode 0600, never over an existing file) and its public
// key (SubjectPublicKeyInfo PEM). False with `error` set when anything failed.
bool MakeSigningKeys(const std::string& privatePath, const std::string& publicPath, std::string& error);

// The signature file's content for `data` under the private key at `privatePath`.
bool SignatureLine(const std::string& privatePath, const std::string& data, std::string& line, std::string& error);

// "kz-service keygen PRIVATE.pem PUBLIC.pem" and "kz-service sign --key PRIVATE.pem FILE"
// (writes FILE.sig); `args` starts with the command word. Returns the exit code.
int RunSigningCommand(const std::vector<std::string>& args);

}  // namespace kzsvc
