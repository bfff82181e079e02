#pragma once

#include "camera/camera_folders.hpp"
#include "camera/clock.hpp"
#include "camera/sdk.hpp"
#include "camera/stores.hpp"

namespace kestrane::camera {

// What every operation on the camera thread works with.
struct CameraContext {
  CameraSdk& sdk;
  Clock& clock;
  CameraStores& stores;
  const CameraFolders& folders;
};

}  // namespace kestrane::camera
