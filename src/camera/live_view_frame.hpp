#pragma once

#include "camera/camera_context.hpp"

namespace kestrane::camera {

// One live-view JPEG into latest_live_frame. A body not ready yet, or any
// failing step, leaves the store as it was.
void fetch_live_view_frame(CameraContext& context, RawRef camera);

}  // namespace kestrane::camera
