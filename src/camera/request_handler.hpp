#pragma once

#include "camera/camera_thread_state.hpp"
#include "camera/requests.hpp"

namespace kestrane::camera {

// Runs one request to its end and sends its one reply; a reply whose command
// has stopped waiting is dropped, and whatever the request did stands.
void handle_camera_request(CameraRequest request, CameraThreadState& thread);

}  // namespace kestrane::camera
