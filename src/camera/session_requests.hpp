#pragma once

#include "camera/camera_thread_state.hpp"
#include "camera/records.hpp"
#include "camera/requests.hpp"

namespace kestrane::camera {

inline constexpr const char* no_camera_found_text =
    "No camera found. Check it is connected by USB, switched on, and that EOS Utility is closed.";
inline constexpr const char* no_camera_connected_text = "No camera connected.";

// Opens a session with the first body listed, or reports the open one.
Result<CameraStatus> connect_camera(CameraThreadState& thread);

// Puts the ISO back, hands the screen back to the body when live view runs,
// closes and releases the body, and empties the live-view frame. Harmless
// without a session.
void close_camera_session(CameraThreadState& thread);

// Probes the open session and closes it when the body is gone. Never fails.
CameraStatus camera_status(CameraThreadState& thread);

}  // namespace kestrane::camera
