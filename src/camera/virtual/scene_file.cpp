/*
 * Polls one scene file by its modification time and parses and checks it only when that time
 * moves, keeping the last scene that passed. Each distinct problem goes to the report callback
 * once, until a good read clears it.
 */
#include "camera/virtual/scene_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kestrane::camera {

namespace {

Result<Json> read_json(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("it cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) return std::unexpected("it cannot be read");
  // With exceptions turned off, the parser returns a discarded value for bad JSON instead of
  // throwing.
  Json json = Json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) return std::unexpected("it is not valid JSON");
  return json;
}

}  // namespace

SceneFile::SceneFile(std::optional<std::filesystem::path> path, Report report)
    : path_(std::move(path)), report_(std::move(report)) {
  refresh();
}

bool SceneFile::refresh() {
  if (!path_) return false;
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(*path_, error);
  if (error) {
    // Forgetting the time means the file is read again when it comes back, even if it keeps its
    // old time.
    seen_.reset();
    report_once("scene file " + path_->string() + " cannot be found (" + error.message() +
                "); keeping the last good scene");
    return false;
  }
  if (seen_ == modified) return false;
  // Stored before parsing, so a malformed file is not parsed again until it is saved again.
  seen_ = modified;
  const auto json = read_json(*path_);
  const auto scene = json ? scene_from_json(*json) : Result<Scene>(std::unexpected(json.error()));
  if (!scene) {
    report_once("scene file " + path_->string() + " is not used: " + scene.error() +
                "; keeping the last good scene");
    return false;
  }
  // Cleared so that the same problem, if it comes back later, is reported again.
  reported_.clear();
  scene_ = *scene;
  return true;
}

void SceneFile::report_once(std::string problem) {
  if (problem == reported_) return;
  reported_ = std::move(problem);
  if (report_) report_(reported_);
}

std::optional<std::filesystem::path> scene_path_from_environment() {
  const char* path = std::getenv("KESTRANE_SCENE");
  if (!path || !*path) return std::nullopt;
  return std::filesystem::path(path);
}

void report_scene_problem(std::string_view problem) {
  // %.*s is used because a string_view need not end in a null.
  std::fprintf(stderr, "Kestrane simulated camera: %.*s\n", static_cast<int>(problem.size()),
               problem.data());
}

}  // namespace kestrane::camera
