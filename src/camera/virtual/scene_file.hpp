#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "camera/virtual/scene.hpp"

namespace kestrane::camera {

// Follows the scene file a test harness edits between shots: read again
// whenever its modification time changes. A file that is missing, unreadable
// or malformed keeps the last good scene and is reported once.
class SceneFile {
 public:
  using Report = std::function<void(std::string_view)>;

  // Without a path the built-in default scene holds for good.
  SceneFile(std::optional<std::filesystem::path> path, Report report);

  // Looks at the file; true when the scene changed.
  bool refresh();
  const Scene& scene() const { return scene_; }

 private:
  void report_once(std::string problem);

  std::optional<std::filesystem::path> path_;
  Report report_;
  std::optional<std::filesystem::file_time_type> seen_;
  std::string reported_;
  Scene scene_;
};

// The scene file named by KESTRANE_SCENE, if any.
std::optional<std::filesystem::path> scene_path_from_environment();

// Writes one line to stderr for a scene problem.
void report_scene_problem(std::string_view problem);

}  // namespace kestrane::camera
