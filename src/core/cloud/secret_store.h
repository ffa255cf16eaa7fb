#pragma once
// Where the account's secrets live when the desktop has a keyring: the remembered password and the
// tool's session token, each under the user's name. Every call may be a synchronous D-Bus round
// trip, so none is made on the window's thread; the first one looks for the keyring.
#include <memory>
#include <optional>
#include <string>

namespace kz::cloud {

enum class SecretKind { kPassword, kToken };

inline constexpr const char* kSecretSchema = "org.kzmouse.kzMouse.Account";

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Whether a keyring answers. When none does, the callers keep the secret where it was kept before
  // the keyring (the kz_user row, the tool's session file).
  virtual bool Available() = 0;
  virtual bool Store(const std::string& userName, SecretKind kind, const std::string& secret) = 0;
  // Nothing when the keyring holds no such secret or cannot be read.
  virtual std::optional<std::string> Lookup(const std::string& userName, SecretKind kind) = 0;
  virtual bool Erase(const std::string& userName, SecretKind kind) = 0;
};

// No keyring at all: a test's services, and whoever must never reach the desktop's keyring.
std::shared_ptr<SecretStore> NoKeyring();
// The Secret Service of the session bus (libsecret). Looks for it at the first call and logs once
// when none answers.
std::shared_ptr<SecretStore> DesktopKeyring();

}  // namespace kz::cloud
