#include "app/camera_commands.hpp"

#include "app/app_state.hpp"
#include "camera/camera_service.hpp"

namespace kestrane {

namespace {

// A record becomes its JSON object, a text a JSON string, nothing null.
template <typename T>
CommandResult reply_json(Result<T> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  if constexpr (std::is_void_v<T>) {
    return Json(nullptr);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Json(std::move(*result));
  } else {
    return camera::to_json(*result);
  }
}

CommandResult camera_connect(ArgReader&, AppState& state) {
  return reply_json(state.camera->connect());
}

CommandResult camera_disconnect(ArgReader&, AppState& state) {
  return reply_json(state.camera->disconnect());
}

CommandResult camera_status(ArgReader&, AppState& state) {
  return camera::to_json(state.camera->status());
}

CommandResult camera_exposure_options(ArgReader&, AppState& state) {
  return reply_json(state.camera->exposure_options());
}

CommandResult camera_set_exposure(ArgReader& args, AppState& state) {
  auto setting = args.text("setting");
  const auto value = args.u32("value");
  if (!args.ok()) return args.failure();
  return reply_json(state.camera->set_exposure(std::move(*setting), *value));
}

}  // namespace

std::vector<Command> camera_commands() {
  return {
      {"camera_connect", Runs::Task, camera_connect},
      {"camera_disconnect", Runs::Task, camera_disconnect},
      {"camera_status", Runs::InPlace, camera_status},
      {"camera_exposure_options", Runs::Task, camera_exposure_options},
      {"camera_set_exposure", Runs::Task, camera_set_exposure},
  };
}

}  // namespace kestrane
