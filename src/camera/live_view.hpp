#pragma once

#include "camera/camera_thread_state.hpp"
#include "camera/requests.hpp"

namespace kestrane::camera {

// Live view on the computer (on) or back on the body's own screen (off). With
// `brighten` the ISO is raised while live view runs; without it, or when live
// view goes off, the operator's ISO is put back first.
Done set_live_view(CameraContext& context, CameraSession& session, bool enabled, bool brighten);

// The LiveView request: needs a session.
Done live_view_request(CameraThreadState& thread, bool enabled, bool brighten);

// Raises the body's ISO by up to 5 stops (never past ISO 6400) so live view is
// bright enough under modelling light, recording the operator's ISO in the
// session and the recovery file first. Silent when it cannot.
void raise_live_view_iso(CameraContext& context, CameraSession& session);

// Writes the operator's ISO back and forgets it once the body shows it. On
// failure both the session's record and the recovery file stay, so the next
// restore tries again.
Done restore_live_view_iso(CameraContext& context, CameraSession& session);

}  // namespace kestrane::camera
