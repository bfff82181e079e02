#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "camera/sdk.hpp"

namespace kestrane::camera {

bool is_busy_code(SdkError code);
bool is_disconnect_code(SdkError code);

// The one sentence the operator sees for an SDK code. `operation` ("Setting the
// ISO") leads only the busy form and the fallback. A disconnect code also marks
// the body lost.
std::string sdk_error_message(std::atomic<bool>& camera_lost, SdkError code,
                              std::string_view operation);

}  // namespace kestrane::camera
