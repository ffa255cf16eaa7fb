/*
 * Wraps the service's three account calls. Request puts the token in the path and the user name in
 * a field, and Perform turns the transfer and the reply's success flag into one of three outcomes.
 * Each answer gets its message whenever a reply came, and its value only on kOk.
 * ApplyDownloadedDocument is the step after GetDocument: it checks the document's user, applies
 * it, and reads back the active profile.
 */
#include "cloud/sync_api.h"

#include "cloud/api_reply.h"
#include "cloud/sync_document.h"
#include "cloud/text_codec.h"
#include "store/users.h"

#include <memory>

namespace kz::cloud {
namespace {

// The token goes into the path as it is: a login only keeps tokens made of characters a path
// carries unchanged.
ApiRequest Request(const char* path, const std::string& userName, const std::string& token, const std::string& base) {
  // Both the token and the user name go through Utf8ToAnsi before they are sent.
  ApiRequest request(std::string(path) + Utf8ToAnsi(token), base);
  request << "user_name" << Utf8ToAnsi(userName);
  return request;
}

// The reply lives in `holder`, which the caller's frame owns, and `reply` points into it; `reply`
// stays null when no transfer took place, and the callers test that before reading a message.
CallOutcome Perform(ApiRequest& request, Transfer* transfer, ApiReply*& reply, std::unique_ptr<ApiReply>& holder) {
  if (!request.Perform(transfer)) return CallOutcome::kNoConnection;
  holder = std::make_unique<ApiReply>(request.ReplyText());
  reply = holder.get();
  // A reply that came but reports no success is kRefused, never kNoConnection.
  return reply->Success() ? CallOutcome::kOk : CallOutcome::kRefused;
}

}  // namespace

UploadAnswer PostDocument(const std::string& userName, const std::string& token, const std::string& documentText,
                          Transfer* transfer, const std::string& base) {
  ApiRequest request = Request("api/set/", userName, token, base);
  // version and force are always sent as "1".
  request << "version" << "1" << "force" << "1" << "content" << documentText;
  UploadAnswer answer;
  ApiReply* reply = nullptr;
  std::unique_ptr<ApiReply> holder;
  answer.outcome = Perform(request, transfer, reply, holder);
  if (reply) {
    answer.message = reply->Message();
    if (answer.outcome == CallOutcome::kOk) answer.version = reply->IntegerMember("version");
  }
  return answer;
}

VersionAnswer GetServiceVersion(const std::string& userName, const std::string& token, Transfer* transfer,
                                const std::string& base) {
  ApiRequest request = Request("api/get_version/", userName, token, base);
  VersionAnswer answer;
  ApiReply* reply = nullptr;
  std::unique_ptr<ApiReply> holder;
  answer.outcome = Perform(request, transfer, reply, holder);
  if (reply) {
    answer.message = reply->Message();
    // The version comes as text in "data"; only its leading integer is kept.
    if (answer.outcome == CallOutcome::kOk) answer.version = LeadingInteger(reply->TextMember("data"));
  }
  return answer;
}

DownloadAnswer GetDocument(const std::string& userName, const std::string& token, Transfer* transfer,
                           const std::string& base) {
  ApiRequest request = Request("api/get/", userName, token, base);
  DownloadAnswer answer;
  ApiReply* reply = nullptr;
  std::unique_ptr<ApiReply> holder;
  answer.outcome = Perform(request, transfer, reply, holder);
  if (reply) {
    answer.message = reply->Message();
    if (answer.outcome == CallOutcome::kOk) {
      answer.document = reply->DataMember();
      // A data member that is not an object is reset to null, so callers never get a non-object
      // document with a refused outcome.
      if (!answer.document.isObject()) {
        answer.outcome = CallOutcome::kRefused;
        answer.document = Json::Value();
      }
    }
  }
  return answer;
}

bool ApplyDownloadedDocument(store::Database& db, const Json::Value& document, const std::string& userName,
                             int& activeProfile, std::string* problem) {
  const std::string named = DocumentUserName(document);
  if (named != userName) {
    // An empty name means the document's kz_user carried no readable user_name.
    if (problem) *problem = named.empty() ? "the document names no user" : "the document is of another user";
    return false;
  }
  if (!ApplySyncDocument(db, document, problem)) return false;
  // Read only after the apply succeeded. When the row cannot be read, activeProfile keeps the
  // caller's value; a stored value outside 1..kProfileCount becomes 1, so 0 or 7 gives 1.
  if (const std::optional<int> profile = store::StoredActiveProfile(db, userName))
    activeProfile = *profile >= 1 && *profile <= store::kProfileCount ? *profile : 1;
  return true;
}

}  // namespace kz::cloud
