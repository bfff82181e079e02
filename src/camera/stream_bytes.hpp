#pragma once

#include <optional>

#include "camera/sdk.hpp"
#include "camera/stores.hpp"

namespace kestrane::camera {

// An owned copy of a memory stream's bytes; none when the stream cannot be
// read or holds nothing.
std::optional<Bytes> copy_stream_bytes(CameraSdk& sdk, RawRef stream);

}  // namespace kestrane::camera
