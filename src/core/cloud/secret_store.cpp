/*
 * Gives the account's secrets two homes behind the SecretStore interface: one that refuses every
 * call, and one that uses libsecret's blocking calls against the session bus's Secret Service. The
 * libsecret store probes for a service once, on the first call of any kind. After a failed probe,
 * every later Store, Lookup or Erase returns its empty answer at once. Each secret is filed under
 * two string attributes, the user name and the kind, and the same pair finds it again.
 */
#include "cloud/secret_store.h"

#include <libsecret/secret.h>

#include <mutex>

#include "base/log.h"

namespace kz::cloud {
namespace {

class NoSecretStore final : public SecretStore {
 public:
  bool Available() override { return false; }
  bool Store(const std::string&, SecretKind, const std::string&) override { return false; }
  std::optional<std::string> Lookup(const std::string&, SecretKind) override { return std::nullopt; }
  bool Erase(const std::string&, SecretKind) override { return false; }
};

// Built once as a function-local static, and its address is handed to each libsecret call; the
// null-named last entry ends the attribute list as libsecret requires.
const SecretSchema* Schema() {
  static const SecretSchema schema = {kSecretSchema,
                                      SECRET_SCHEMA_NONE,
                                      {{"user_name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Any kind other than kPassword is filed as "token", so the kind attribute takes only these two
// values.
const char* KindName(SecretKind kind) { return kind == SecretKind::kPassword ? "password" : "token"; }

// Logs a failed call with libsecret's reason and frees the error.
bool Failed(const char* what, GError* error) {
  // True means the call failed, and the error is freed here; callers read it as a failure whatever
  // the libsecret call itself returned.
  if (!error) return false;
  Log("keyring: cannot %s: %s", what, error->message);
  g_error_free(error);
  return true;
}

class LibsecretStore final : public SecretStore {
 public:
  bool Available() override {
    // call_once runs the probe only on the first call, even when threads race on it; later calls
    // read available_ as that probe left it.
    std::call_once(probed_, [this] {
      GError* error = nullptr;
      // Opening a session is a call the service itself answers: a bus without one fails here.
      SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
      if (service) g_object_unref(service);
      // A service returned together with an error still counts as no keyring.
      available_ = service != nullptr && error == nullptr;
      if (!available_) {
        Log("keyring: no Secret Service found (%s); the password and the session stay in the data folder",
            error ? error->message : "no answer");
        if (error) g_error_free(error);
      }
    });
    return available_;
  }

  bool Store(const std::string& userName, SecretKind kind, const std::string& secret) override {
    if (!Available()) return false;
    const std::string label = std::string("kzMouse ") + KindName(kind) + " of " + userName;
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                                   "user_name", userName.c_str(), "kind", KindName(kind), nullptr);
    // A true needs both no error and libsecret's own success flag.
    return !Failed("store a secret", error) && stored;
  }

  std::optional<std::string> Lookup(const std::string& userName, SecretKind kind) override {
    if (!Available()) return std::nullopt;
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "user_name", userName.c_str(), "kind",
                                                KindName(kind), nullptr);
    // No error and no secret means the keyring holds nothing for this user and kind; both cases
    // give nothing.
    if (Failed("read a secret", error) || !secret) return std::nullopt;
    // Copied out before secret_password_free releases libsecret's buffer.
    std::string value = secret;
    secret_password_free(secret);
    return value;
  }

  bool Erase(const std::string& userName, SecretKind kind) override {
    if (!Available()) return false;
    GError* error = nullptr;
    // Whether anything matched is not checked, so erasing a secret that was never stored returns
    // true when no error came.
    secret_password_clear_sync(Schema(), nullptr, &error, "user_name", userName.c_str(), "kind", KindName(kind),
                               nullptr);
    return !Failed("remove a secret", error);
  }

 private:
  std::once_flag probed_;
  bool available_ = false;
};

}  // namespace

std::shared_ptr<SecretStore> NoKeyring() { return std::make_shared<NoSecretStore>(); }

// Each call makes a new store, which runs its own probe on its own first call.
std::shared_ptr<SecretStore> DesktopKeyring() { return std::make_shared<LibsecretStore>(); }

}  // namespace kz::cloud
