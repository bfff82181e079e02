/*
 * Wires the camera commands into the command table. Each handler reads its typed arguments through
 * ArgReader and returns the reader's failure if any argument is bad. Otherwise it calls one method
 * of the CameraService held in AppState, and reply_json turns the Result into JSON or passes its
 * error through. camera_commands lists each handler with the name the page calls and where it
 * runs: camera_status runs in place on the window thread, and all the others run on task workers.
 */
#include "app/camera_commands.hpp"

#include "app/app_state.hpp"
#include "camera/camera_service.hpp"

namespace kestrane {

namespace {

// A record becomes its JSON object, a text a JSON string, nothing null.
template <typename T>
CommandResult reply_json(Result<T> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  // Chosen at compile time. A void Result becomes JSON null, a string becomes a JSON string, and
  // any other record type goes through camera::to_json.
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
  // status() is converted directly by camera::to_json, with no error branch. This is the only
  // command listed to run in place.
  return camera::to_json(state.camera->status());
}

CommandResult camera_exposure_options(ArgReader&, AppState& state) {
  return reply_json(state.camera->exposure_options());
}

CommandResult camera_set_exposure(ArgReader& args, AppState& state) {
  // Every argument is read before ok() is checked. After the first failure the later reads return
  // nothing without changing the message, so the dereferences below run only when all arguments
  // are present and valid.
  auto setting = args.text("setting");
  const auto value = args.u32("value");
  if (!args.ok()) return args.failure();
  return reply_json(state.camera->set_exposure(std::move(*setting), *value));
}

CommandResult camera_apply_white_balance(ArgReader& args, AppState& state) {
  const auto kelvin = args.u32("kelvin");
  const auto shift_gm = args.i32("shiftGm");
  const auto shift_ab = args.i32("shiftAb");
  if (!args.ok()) return args.failure();
  return reply_json(state.camera->apply_white_balance(*kelvin, *shift_gm, *shift_ab));
}

CommandResult camera_apply_wb_shift(ArgReader& args, AppState& state) {
  const auto shift_gm = args.i32("shiftGm");
  const auto shift_ab = args.i32("shiftAb");
  if (!args.ok()) return args.failure();
  return reply_json(state.camera->apply_wb_shift(*shift_gm, *shift_ab));
}

CommandResult camera_set_wb_preset(ArgReader& args, AppState& state) {
  auto preset = args.text("preset");
  if (!args.ok()) return args.failure();
  return reply_json(state.camera->set_wb_preset(std::move(*preset)));
}

CommandResult camera_white_balance_mode(ArgReader&, AppState& state) {
  return reply_json(state.camera->white_balance_mode());
}

CommandResult camera_white_balance_state(ArgReader&, AppState& state) {
  return reply_json(state.camera->white_balance_state());
}

}  // namespace

std::vector<Command> camera_commands() {
  return {
      {"camera_connect", Runs::Task, camera_connect},
      {"camera_disconnect", Runs::Task, camera_disconnect},
      {"camera_status", Runs::InPlace, camera_status},
      {"camera_exposure_options", Runs::Task, camera_exposure_options},
      {"camera_set_exposure", Runs::Task, camera_set_exposure},
      {"camera_apply_white_balance", Runs::Task, camera_apply_white_balance},
      {"camera_apply_wb_shift", Runs::Task, camera_apply_wb_shift},
      {"camera_set_wb_preset", Runs::Task, camera_set_wb_preset},
      {"camera_white_balance_mode", Runs::Task, camera_white_balance_mode},
      {"camera_white_balance_state", Runs::Task, camera_white_balance_state},
  };
}

}  // namespace kestrane
