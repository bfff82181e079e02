#pragma once

#include <optional>
#include <string>

#include "camera/camera_context.hpp"
#include "camera/session.hpp"

namespace kestrane::camera {

// Everything the camera thread owns, made when it starts.
struct CameraThreadState {
  CameraContext context;
  std::optional<CameraSession> session;
  std::optional<std::string> sdk_start_error;
};

}  // namespace kestrane::camera
