/*
 * Runs a WriteSequence's steps over a DeviceLink, whose send and pause functions decide whether
 * commands reach the mouse and how long pauses last. ChannelLink routes sends through the command
 * channel with real sleeps, NoDeviceLink refuses every send, and DirectWriter runs a whole
 * sequence on the caller's thread before handing over its result.
 */
#include "device/write_sequence.h"

#include <chrono>
#include <thread>

#include "base/log.h"
#include "device/channel.h"

namespace kz::device {

DeviceLink ChannelLink(HidmState& hidm) {
  // The lambda keeps a reference to hidm, so this link must not be used once that state is gone.
  return {[&hidm](std::string_view text) { return SendCommandText(hidm, text); },
          [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }};
}

DeviceLink NoDeviceLink() {
  return {[](std::string_view) { return false; }, [](int) {}};
}

std::vector<std::string> WriteSequence::Commands() const {
  std::vector<std::string> commands;
  for (const WriteStep& step : steps_)
    if (step.kind == WriteStep::Kind::Send) commands.push_back(step.text);
  return commands;
}

bool WriteSequence::HasCommands() const {
  for (const WriteStep& step : steps_)
    if (step.kind == WriteStep::Kind::Send) return true;
  return false;
}

bool WriteSequence::Run(const DeviceLink& link) const {
  for (const WriteStep& step : steps_) {
    switch (step.kind) {
      case WriteStep::Kind::Log:
        kz::Log("%s", step.text.c_str());
        break;
      case WriteStep::Kind::Pause:
        link.pause(step.milliseconds);
        break;
      case WriteStep::Kind::Send:
        // A counted refusal returns at once, so every later Log, Pause and Call step is skipped
        // too; an ignored refusal falls through to the next step.
        if (!link.send(step.text) && !step.refusalIgnored) return false;
        break;
      case WriteStep::Kind::Call:
        // An empty call is skipped rather than invoked.
        if (step.call) step.call();
        break;
    }
  }
  return true;
}

void DirectWriter::Submit(WriteSequence sequence, Done done) {
  // Run finishes before done is called, so done runs on the thread that called Submit.
  bool ok = sequence.Run(link_);
  if (done) done(ok);
}

}  // namespace kz::device
