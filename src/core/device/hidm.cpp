/*
 * Implements the HIDM_* calls over a HidmState that holds an installed backend and, after a
 * successful HIDM_Init, the same backend as the open connection. Init and Uninit change the open
 * connection while holding the state's mutex. Write and Read only copy the open backend's shared
 * pointer under that mutex and then call the backend unlocked, so a blocked read never holds up a
 * write or a close. Every failure goes through Remember into thread-local storage, which
 * HIDM_GetErrorDescript and LastHidError read back on the same thread.
 */
#include "device/hidm.h"

#include "device/hidapi_backend.h"
#include "device/sim_mouse.h"

#include <cstring>
#include <mutex>

namespace kz::device {
namespace {

// The backend's text of the calling thread's last failure, with its code, for
// HIDM_GetErrorDescript right after the failing call.
thread_local int lastErrorCode = 0;
thread_local std::string lastErrorText;

// Only negative results are stored; a success leaves the earlier failure in place, so LastHidError
// reports the last failure rather than the last call.
void Remember(int result, const std::string& text) {
  if (result < 0) {
    lastErrorCode = result;
    lastErrorText = text;
  }
}

// Any negative code outside the list reads "unknown error", and zero or a positive count reads "no
// error".
const char* BaseText(int code) {
  switch (code) {
    case kHidErrNoDevice: return "mouse not found";
    case kHidErrOpen: return "cannot open the mouse";
    case kHidErrNotOpen: return "HID connection not open";
    case kHidErrTooLong: return "command longer than one output report";
    case kHidErrWrite: return "write failed";
    case kHidErrRead: return "read failed";
    case kHidErrRefused: return "the mouse refused the report";
    case kHidErrArgument: return "invalid argument";
    case kHidErrReportId: return "unknown report id";
    default: return code < 0 ? "unknown error" : "no error";
  }
}

}  // namespace

// With simulate set, the simulated mouse is built with the state and trace paths; otherwise each
// call makes a fresh hidapi backend.
std::shared_ptr<HidBackend> MakeBackend(const BackendOptions& options) {
  if (options.simulate) return SimulatedMouse::ForProgram(options.statePath, options.tracePath);
  return std::make_shared<HidapiBackend>();
}

HidmState::HidmState(std::shared_ptr<HidBackend> backend) : installed_(std::move(backend)) {}

// Going through HIDM_Uninit closes the connection under the same lock an explicit close takes.
HidmState::~HidmState() { HIDM_Uninit(*this); }

// Closing happens under the state's lock so that a concurrent HIDM_Init cannot open the same
// backend between taking it out and closing it. Close never waits for a reader to return.
void HidmState::InstallBackend(std::shared_ptr<HidBackend> backend) {
  std::lock_guard lock(mutex_);
  if (open_) open_->Close();
  open_.reset();
  // The new backend is only installed; nothing reaches it until the next HIDM_Init opens it.
  installed_ = std::move(backend);
}

std::shared_ptr<HidBackend> HidmState::Backend() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

std::shared_ptr<HidBackend> HidmState::OpenBackend() const {
  std::lock_guard lock(mutex_);
  return open_;
}

// The answer is a snapshot taken under mutex_ and can change as soon as the lock is released.
bool HidmState::IsOpen() const { return OpenBackend() != nullptr; }

int HIDM_Init(HidmState& hidm, unsigned short vendorId, unsigned short productId) {
  // Opening under the lock keeps two threads from opening two connections.
  std::lock_guard lock(hidm.mutex_);
  // While a connection is open, a second Init returns 0 without touching the backend, even with
  // other vendor and product ids.
  if (hidm.open_) return 0;
  std::shared_ptr<HidBackend> backend = hidm.installed_;
  std::string error;
  if (!backend) {
    Remember(kHidErrNoDevice, "no mouse backend installed");
    return kHidErrNoDevice;
  }
  // A concurrent Init waits on the lock here, and open_ takes the backend only when Open
  // succeeded.
  int result = backend->Open(vendorId, productId, error);
  Remember(result, error);
  if (result < 0) return result;
  hidm.open_ = std::move(backend);
  return 0;
}

// For example, count 70 gives kHidErrTooLong with "70 bytes, the report holds 64", and a null
// pointer or count 0 gives kHidErrArgument.
int CheckWriteArguments(const unsigned char* bytes, int count, std::string& error) {
  if (bytes == nullptr || count <= 0) {
    error = "no bytes to write";
    return kHidErrArgument;
  }
  if (count > kOutputReportLength) {
    error = std::to_string(count) + " bytes, the report holds " + std::to_string(kOutputReportLength);
    return kHidErrTooLong;
  }
  return 0;
}

int HIDM_Write(HidmState& hidm, const unsigned char* bytes, int count) {
  std::string problem;
  // Arguments are checked before the connection, so a bad call reports kHidErrArgument or
  // kHidErrTooLong even when nothing is open.
  if (int refused = CheckWriteArguments(bytes, count, problem)) {
    Remember(refused, problem);
    return refused;
  }
  std::shared_ptr<HidBackend> backend = hidm.OpenBackend();
  if (!backend) {
    // With empty text, HIDM_GetErrorDescript gives only the base description.
    Remember(kHidErrNotOpen, "");
    return kHidErrNotOpen;
  }
  // Outside the state's lock: a reader blocked in Read must not hold up a write.
  std::string error;
  // The local shared_ptr keeps this backend alive even if InstallBackend replaces it during the
  // write.
  int result = backend->Write(bytes, count, error);
  Remember(result, error);
  return result;
}

int HIDM_Read(HidmState& hidm, unsigned char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) {
    Remember(kHidErrArgument, "no buffer to read into");
    return kHidErrArgument;
  }
  std::shared_ptr<HidBackend> backend = hidm.OpenBackend();
  // Not being open reads as 0, the same as a closed connection, and is not remembered as a
  // failure, so a reader loop ends the same way in both cases.
  if (!backend) return 0;
  std::string error;
  int result = backend->Read(buffer, capacity, error);
  Remember(result, error);
  return result;
}

int HIDM_GetErrorDescript(int code, char* text, int capacity) {
  std::string description = BaseText(code);
  // The backend's text is added only for the code of this thread's last failure. After a write
  // fails with kHidErrWrite and text "x", asking for kHidErrWrite gives "write failed: x", while
  // kHidErrRead gives just "read failed".
  if (code < 0 && code == lastErrorCode && !lastErrorText.empty()) description += ": " + lastErrorText;
  // With no buffer, nothing is written and 0 is returned even though a description exists.
  if (text == nullptr || capacity <= 0) return 0;
  // One byte is kept for the terminator: capacity 5 with "write failed" copies "writ" and returns
  // 4.
  size_t length = std::min(description.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(text, description.data(), length);
  text[length] = '\0';
  return static_cast<int>(length);
}

int LastHidError() { return lastErrorCode; }

// Close wakes a blocked Read, which then returns 0, and later writes get kHidErrNotOpen.
// installed_ is kept, so a later HIDM_Init opens the same backend again.
void HIDM_Uninit(HidmState& hidm) {
  std::lock_guard lock(hidm.mutex_);
  if (hidm.open_) hidm.open_->Close();
  hidm.open_.reset();
}

}  // namespace kz::device
