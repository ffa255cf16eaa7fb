/*
 * Starts this build's kz-service as a child process on a loopback port the system picks, and
 * learns its base address by reading the service's log for its "listening on " line. It also
 * supplies the account helpers the cloud tests use against a running service: sign-up through the
 * form, a direct login that returns the token, and runs of kzmousectl with prepared standard
 * input. If the binary is missing, or the service exits before announcing its address, base_ stays
 * empty and ok() reports false.
 */
#include "service_process.h"

#include <unistd.h>

#include "cloud/api_reply.h"
#include "cloud/api_request.h"
#include "cloud/text_codec.h"

namespace kztest {

std::string ServiceProcess::Binary() {
  const std::string path = BinaryDir() + "kz-service";
  // The path counts only if it exists and is executable; otherwise "" lets KZ_NEED_SERVICE skip
  // the test.
  return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

ServiceProcess::ServiceProcess(const std::string& dir, const std::vector<std::string>& extra) : log_(dir + "service.log") {
  const std::string binary = Binary();
  if (binary.empty()) return;
  // Port 0 lets the system pick a free port, which the service then announces in its log; 1000
  // hash iterations keep sign-ups and logins fast.
  std::vector<std::string> argv{binary, "--listen", "127.0.0.1:0", "--db", dir + "service.db", "--hash-iterations",
                                "1000"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  process_ = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, log_);
  const std::string marker = "listening on ";
  // The lambda returns false to keep waiting; WaitFor gives up at its limit of 20, which leaves
  // base_ empty.
  WaitFor(
      [&] {
        const std::string text = ReadAll(log_);
        const size_t at = text.find(marker);
        // The address is read only once its line ends in '\n', so a half-written line is never
        // taken; if no full line exists yet, waiting stops early only when the process has exited.
        const size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end == std::string::npos) return !process_->Running();
        base_ = text.substr(at + marker.size(), end - at - marker.size());
        return true;
      },
      20);
}

std::string ServiceProcess::Log() const { return ReadAll(log_); }

bool SignUp(const std::string& base, const std::string& user, const std::string& password) {
  kz::cloud::ApiRequest form("register", base);
  form << "user_name" << user << "password" << password << "password2" << password;
  kz::cloud::Transfer transfer;
  // Success means only an HTTP 200 status; the reply body is not examined.
  return form.Perform(&transfer) && transfer.HttpStatus() == 200;
}

std::string LogIn(const std::string& base, const std::string& user, const std::string& password) {
  using namespace kz::cloud;
  ApiRequest request("api/login/", base);
  // Name and password both go through Utf8ToAnsi, and the password is sent only as the MD5 hex of
  // the converted bytes.
  request << "user_name" << Utf8ToAnsi(user) << "password" << Md5Hex(Utf8ToAnsi(password)) << "device" << "pc";
  if (!request.Perform()) return std::string();
  ApiReply reply(request.ReplyText());
  // A refusal gives "", just as a failed transfer does above.
  return reply.Success() ? reply.TextMember("token") : std::string();
}

ToolRun RunToolWithInput(const std::vector<std::string>& args, const std::string& input, const std::string& dir) {
  // The input goes into a file that becomes the tool's standard input, so the tool never sees a
  // terminal; each call overwrites stdin.txt.
  WriteAll(dir + "stdin.txt", input);
  return RunTool("kzmousectl", args, "", dir + "stdin.txt");
}

}  // namespace kztest
