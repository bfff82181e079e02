#pragma once

#include "camera/camera_core.hpp"
#include "camera/camera_thread_state.hpp"
#include "camera/request_channel.hpp"

namespace kestrane::camera {

// The camera thread's body: starts the SDK, then takes requests in arrival
// order and, between them, pumps events, closes a lost body's session, cancels
// unasked transfers and fetches live-view frames. Returns only once nothing
// more can be sent.
void run_camera_worker(CameraCore& core, RequestReceiver receiver);

// One turn's work after the request, if any: pump events, close the session of
// a body found lost (without live-view writes), cancel transfers nobody asked
// for, fetch a live-view frame.
void between_requests(CameraThreadState& thread);

}  // namespace kestrane::camera
