#pragma once

#include <cstdint>
#include <string_view>

#include "camera/camera_thread_state.hpp"
#include "camera/records.hpp"
#include "common/result.hpp"

namespace kestrane::camera {

// Takes a test photo: counts the delay down (keeping events and live view
// going, handing live view over 2 s before the shot), puts the operator's ISO
// back, releases the shutter, waits up to 20 s for the body's JPEG, transfers
// and saves it, and keeps it as the latest photo.
Result<CaptureResult> trigger(CameraThreadState& thread, std::uint64_t delay_ms);

// Whether a camera file name ends in ".JPG" or ".JPEG", in any ASCII case.
bool is_jpeg_name(std::string_view name);

}  // namespace kestrane::camera
