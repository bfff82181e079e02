/*
 * Wraps the eyedropper operations as page commands. Each one reads its arguments and stops at the
 * first argument failure. It then calls into the eyedropper code with the shell, frame store and
 * display capturer held in the app state.
 */
#include "app/eyedropper_commands.hpp"

#include "app/app_state.hpp"
#include "eyedropper/pick.hpp"

namespace kestrane {

namespace {

// Dereferences the state's shell pointer, which setup_app fills in, so these commands rely on
// setup having run; frames and displays are set at start-up.
eyedropper::PickContext pick_context(AppState& state) {
  return {*state.shell, *state.frames, *state.displays};
}

CommandResult start_pick(ArgReader& args, AppState& state) {
  const auto sample_size = args.u32("sampleSize");
  if (!args.ok()) return args.failure();
  auto started = eyedropper::start_pick(pick_context(state), *sample_size);
  if (!started) return std::unexpected(std::move(started.error()));
  return Json(nullptr);
}

CommandResult finish_pick(ArgReader& args, AppState& state) {
  auto result = args.any("result");
  if (!args.ok()) return args.failure();
  eyedropper::end_pick(pick_context(state), std::move(*result));
  return Json(nullptr);
}

// Ends the pick the same way finish_pick does, but with a null result instead of one supplied by
// the page.
CommandResult cancel_pick(ArgReader&, AppState& state) {
  eyedropper::end_pick(pick_context(state), nullptr);
  return Json(nullptr);
}

CommandResult get_frame_meta(ArgReader& args, AppState& state) {
  const auto id = args.u32("id");
  if (!args.ok()) return args.failure();
  return eyedropper::frame_meta(*state.frames, *id);
}

}  // namespace

std::vector<Command> eyedropper_commands() {
  return {
      {"start_pick", Runs::Task, start_pick},
      {"finish_pick", Runs::InPlace, finish_pick},
      {"cancel_pick", Runs::InPlace, cancel_pick},
      {"get_frame_meta", Runs::InPlace, get_frame_meta},
  };
}

}  // namespace kestrane
