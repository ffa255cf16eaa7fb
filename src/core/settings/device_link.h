#pragma once
// How the settings models reach the mouse (see device/write_sequence.h).
#include "device/write_sequence.h"

namespace kz::settings {

// The mouse needs this long between two commands of one write.
inline constexpr int kCommandPauseMs = 50;

using device::DeviceLink;
using device::WriteSequence;

// Models made without a link reach no mouse (the services give theirs the channel's).
inline DeviceLink DefaultDeviceLink() { return device::NoDeviceLink(); }

}  // namespace kz::settings
