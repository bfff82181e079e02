#pragma once

#include <filesystem>
#include <optional>

namespace kestrane::camera {

// Where the camera code keeps files: the live-view ISO recovery file and the
// captured photos, both under Documents/Kestrane.
struct CameraFolders {
  // The user's Documents folder; absent when it cannot be found.
  std::optional<std::filesystem::path> documents;
};

// The folder under Documents that holds the program's own files.
std::optional<std::filesystem::path> kestrane_folder(const CameraFolders& folders);

}  // namespace kestrane::camera
