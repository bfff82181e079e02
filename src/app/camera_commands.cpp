#include "app/camera_commands.hpp"

#include "app/app_state.hpp"
#include "camera/camera_service.hpp"

namespace kestrane {

namespace {

CommandResult camera_connect(ArgReader&, AppState& state) {
  auto status = state.camera->connect();
  if (!status) return std::unexpected(std::move(status.error()));
  return camera::to_json(*status);
}

CommandResult camera_disconnect(ArgReader&, AppState& state) {
  auto done = state.camera->disconnect();
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(nullptr);
}

CommandResult camera_status(ArgReader&, AppState& state) {
  return camera::to_json(state.camera->status());
}

}  // namespace

std::vector<Command> camera_commands() {
  return {
      {"camera_connect", Runs::Task, camera_connect},
      {"camera_disconnect", Runs::Task, camera_disconnect},
      {"camera_status", Runs::InPlace, camera_status},
  };
}

}  // namespace kestrane
