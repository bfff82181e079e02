#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "camera/clock.hpp"
#include "camera/sdk.hpp"
#include "camera/virtual/scene_file.hpp"

namespace kestrane::camera {

struct VirtualSdkOptions {
  std::shared_ptr<Clock> clock;
  // The scene file to follow; without one the built-in default scene holds.
  std::optional<std::filesystem::path> scene_file;
  SceneFile::Report report;
};

// A stand-in for the maker's SDK with one simulated body attached (or none
// while its scene says it is unplugged).
std::shared_ptr<CameraSdk> make_virtual_camera_sdk(VirtualSdkOptions options);

// The program's body: real time, the scene named by KESTRANE_SCENE, problems
// with it said on stderr.
std::shared_ptr<CameraSdk> make_virtual_camera_sdk();

}  // namespace kestrane::camera
