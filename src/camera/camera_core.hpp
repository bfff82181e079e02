#pragma once

#include <memory>

#include "camera/camera_folders.hpp"
#include "camera/clock.hpp"
#include "camera/iso_recovery.hpp"
#include "camera/sdk.hpp"
#include "camera/stores.hpp"

namespace kestrane::camera {

// Shared by the service and the camera thread, so the thread can never outlive
// what it works on, however the process ends.
struct CameraCore {
  CameraCore(std::shared_ptr<CameraSdk> sdk_in, std::shared_ptr<Clock> clock_in,
             std::unique_ptr<IsoRecovery> iso_recovery_in, CameraFolders folders_in)
      : sdk(std::move(sdk_in)),
        clock(std::move(clock_in)),
        iso_recovery(std::move(iso_recovery_in)),
        folders(std::move(folders_in)) {}

  std::shared_ptr<CameraSdk> sdk;
  std::shared_ptr<Clock> clock;
  std::unique_ptr<IsoRecovery> iso_recovery;
  CameraStores stores;
  const CameraFolders folders;
};

}  // namespace kestrane::camera
