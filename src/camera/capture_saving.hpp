#pragma once

#include <string>
#include <string_view>

#include "camera/camera_folders.hpp"
#include "camera/stores.hpp"
#include "common/result.hpp"

namespace kestrane::camera {

// Writes the photo to Documents/Kestrane/captures/{unix seconds}-{camera file
// name}, creating the folder, and answers the saved file's path. A second photo
// of the same name within the same second replaces the first.
Result<std::string> save_capture(const CameraFolders& folders, const Bytes& photo,
                                 std::string_view camera_name);

}  // namespace kestrane::camera
