/*
 * Derives the program's own folder under Documents from the camera folders, or nothing when
 * Documents is unknown.
 */
#include "camera/camera_folders.hpp"

namespace kestrane::camera {

std::optional<std::filesystem::path> kestrane_folder(const CameraFolders& folders) {
  if (!folders.documents) return std::nullopt;
  return *folders.documents / "Kestrane";
}

}  // namespace kestrane::camera
