#pragma once
// Which public keys may sign the update manifest. Whoever can place a key can make the program
// install code, through pkexec as root when the program folder is not writable; so only places
// that take root to change count for an installed program:
//   - keys compiled in (CMake option KZ_UPDATE_KEYS, a folder of PEM files);
//   - systemDir/*.pem, when that folder and each file are owned by root and writable by no one
//     else (group and others);
//   - userDir/*.pem (KZMOUSE_UPDATE_KEYS), only for a program that is not installed under a
//     root-owned prefix: a build folder, the tests.
#include <string>
#include <vector>

namespace kz::update {

inline constexpr const char* kSystemUpdateKeysDir = "/etc/kzMouse/update-keys";

struct KeySources {
  std::string systemDir = kSystemUpdateKeysDir;
  std::string userDir;     // "" when not given
  std::string programDir;  // the folder of the running program; "" when unknown
};

// True when `programDir` lies under the compiled-in install prefix or /usr or /opt, and that
// prefix is owned by root: the program may then run elevated, and only root's keys count.
bool InstalledUnderRootPrefix(const std::string& programDir);

// The PEM texts of every trusted key; each place skipped and each file refused is logged.
std::vector<std::string> TrustedUpdateKeys(const KeySources& sources);

}  // namespace kz::update
