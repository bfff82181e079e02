#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "camera/sdk_ref.hpp"

namespace kestrane::camera {

// The camera thread's one open session with a body.
struct CameraSession {
  std::string model;                       // never empty
  std::optional<std::uint32_t> saved_iso;  // the operator's ISO while live view raised it
  SdkRef camera_ref;
  bool live_view = false;
};

}  // namespace kestrane::camera
