/*
 * Drives the camera's white balance through the SDK: putting the body on colour temperature,
 * writing a Kelvin value and an amber/blue and green/magenta shift, choosing named presets, and
 * reading it all back. apply_white_balance keeps a fixed order: check the body lists a
 * colour-temperature mode, remember the current mode, switch to mode 9, write the Kelvin, then
 * write the shift and wait for it to show. Refusals meaning the body has no Kelvin white balance
 * start with no_kelvin_tag. Each entry point taking the thread state first answers
 * no_camera_connected_text when no session is open.
 */
#include "camera/white_balance.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "camera/property_ops.hpp"
#include "camera/sdk_messages.hpp"
#include "camera/session_requests.hpp"
#include "camera/white_balance_modes.hpp"

namespace kestrane::camera {

namespace {

using namespace std::chrono_literals;

// await_wb_shift stops polling once the clock passes now plus this limit, reading about every 20
// ms until then.
constexpr Duration shift_confirm_limit = 2s;
constexpr Duration shift_confirm_pause = 20ms;
// Shared by apply_white_balance and apply_wb_shift as the operation named in the SDK error text.
constexpr std::string_view shift_operation = "Setting the white balance shift";

// The property is read unsigned and reinterpreted as signed, so it compares directly with the
// signed codes of the mode table.
std::int32_t read_wb_mode(CameraSdk& sdk, RawRef camera) {
  return static_cast<std::int32_t>(read_u32_property(sdk, camera, property::white_balance));
}

std::string read_wb_mode_name(CameraSdk& sdk, RawRef camera) {
  return wb_mode_name(read_wb_mode(sdk, camera));
}

// Busy and disconnect codes both get the SDK's own message instead of a "stayed on" text.
bool is_busy_or_disconnect(SdkError code) { return is_busy_code(code) || is_disconnect_code(code); }

// The tag lets the page tell a body without Kelvin white balance from other refusals.
std::string tagged(std::string_view text) { return std::string(no_kelvin_tag) + std::string(text); }

// Without a description the body is tried all the same.
bool lacks_colour_temperature(CameraSdk& sdk, RawRef camera) {
  const auto modes = read_property_choices(sdk, camera, property::white_balance);
  // Modes {0, 1, 2} answer true; {0, 9} or {0, 25} answer false.
  return !modes.empty() && std::ranges::none_of(modes, [](std::uint32_t mode) {
    return is_colour_temperature_mode(static_cast<std::int32_t>(mode));
  });
}

Done switch_to_colour_temperature(CameraContext& context, RawRef camera) {
  const ConfirmOutcome outcome = set_and_confirm_property(context, camera, property::white_balance,
                                                          wb_mode_colour_temperature);
  if (outcome.kind == ConfirmOutcome::Confirmed) return {};
  if (outcome.kind == ConfirmOutcome::Error && is_busy_or_disconnect(outcome.code)) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, outcome.code,
                          "Switching the camera to colour-temperature white balance"));
  }
  // Any other outcome, including an Error with another code, reports the mode read now, tagged as
  // no-Kelvin.
  return std::unexpected(tagged("The camera stayed on " + read_wb_mode_name(context.sdk, camera) +
                                " instead of colour-temperature white balance. Take it out of "
                                "any automatic scene mode and try again."));
}

Done set_colour_temperature(CameraContext& context, RawRef camera, std::uint32_t kelvin,
                            std::int32_t old_mode) {
  const ConfirmOutcome outcome =
      set_and_confirm_property(context, camera, property::color_temperature, kelvin);
  if (outcome.kind == ConfirmOutcome::Confirmed) return {};
  // A lost body gets the SDK message, and the earlier mode is not written back.
  if (outcome.kind == ConfirmOutcome::Error && is_disconnect_code(outcome.code)) {
    return std::unexpected(sdk_error_message(context.stores.camera_lost, outcome.code,
                                             "Setting the colour temperature"));
  }
  // A busy refusal of the Kelvin is reported as a body without Kelvin white balance: the mode read
  // before the switch is written back, its own result ignored, and the text is tagged.
  if (outcome.kind == ConfirmOutcome::Error && is_busy_code(outcome.code)) {
    set_property_with_busy_retry(context, camera, property::white_balance,
                                 static_cast<std::uint32_t>(old_mode));
    return std::unexpected(tagged(
        "The camera would not take a colour temperature \u2014 it has no Kelvin white balance."));
  }
  // Asking 12000 while the body shows 5200 yields "The camera did not take 12000K — it is showing
  // 5200K."
  const std::uint32_t shown = read_u32_property(context.sdk, camera, property::color_temperature);
  return std::unexpected("The camera did not take " + std::to_string(kelvin) +
                         "K \u2014 it is showing " + std::to_string(shown) +
                         "K. Check the value is within the range this body allows.");
}

}  // namespace

WbShift read_wb_shift(CameraSdk& sdk, RawRef camera) {
  WbShift shift{};
  std::array<std::byte, sizeof shift> buffer{};
  // The 8 bytes are copied in host order into A/B then G/M; on any error the zeroed {0, 0} is
  // kept.
  if (sdk.EdsGetPropertyData(camera, property::wb_shift, 0, buffer) == sdk_code::ok) {
    std::memcpy(shift.data(), buffer.data(), sizeof shift);
  }
  return shift;
}

namespace {

// Reads the shift back, pumping events, until the body shows `wanted` or 2 s
// have passed; answers what it shows last.
WbShift await_wb_shift(CameraContext& context, RawRef camera, WbShift wanted) {
  const TimePoint deadline = context.clock.now() + shift_confirm_limit;
  for (;;) {
    // Events are pumped before each read so a change the body reports can reach the read.
    context.sdk.EdsGetEvent();
    const WbShift shown = read_wb_shift(context.sdk, camera);
    // The deadline is checked after a read, so there is always at least one read and the answer is
    // the latest one.
    if (shown == wanted || context.clock.now() > deadline) return shown;
    context.clock.sleep_for(shift_confirm_pause);
  }
}

}  // namespace

SdkError set_wb_shift_with_busy_retry(CameraContext& context, RawRef camera, std::int32_t ab,
                                      std::int32_t gm) {
  const WbShift shift{ab, gm};
  // The view points into `shift`, which lives through the whole retry, so every attempt writes the
  // same 8 bytes.
  const auto bytes = std::as_bytes(std::span(shift));
  return retry_while_busy(context, [&] {
    return context.sdk.EdsSetPropertyData(camera, property::wb_shift, 0, bytes);
  });
}

Done apply_white_balance(CameraThreadState& thread, std::uint32_t kelvin, std::int32_t shift_gm,
                         std::int32_t shift_ab) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  CameraContext& context = thread.context;
  const RawRef camera = thread.session->camera_ref.get();
  // Checked before anything is written, so a body without Kelvin is left untouched.
  if (lacks_colour_temperature(context.sdk, camera)) {
    return std::unexpected(tagged("This camera has no colour-temperature (Kelvin) white balance."));
  }
  // Read before the switch so set_colour_temperature can put it back on a busy refusal.
  const std::int32_t old_mode = read_wb_mode(context.sdk, camera);
  if (auto switched = switch_to_colour_temperature(context, camera); !switched) return switched;
  if (auto set = set_colour_temperature(context, camera, kelvin, old_mode); !set) return set;
  // This takes A/B before G/M, while apply_white_balance's own parameters take G/M first.
  const SdkError code = set_wb_shift_with_busy_retry(context, camera, shift_ab, shift_gm);
  if (code != sdk_code::ok) {
    return std::unexpected(sdk_error_message(context.stores.camera_lost, code, shift_operation));
  }
  // Not a check: a shift the body never shows is no failure here. Waiting keeps
  // a read right after this reply from reporting the old shift as current.
  await_wb_shift(context, camera, {shift_ab, shift_gm});
  return {};
}

Done apply_wb_shift(CameraThreadState& thread, std::int32_t shift_gm, std::int32_t shift_ab) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  CameraContext& context = thread.context;
  const RawRef camera = thread.session->camera_ref.get();
  const SdkError code = set_wb_shift_with_busy_retry(context, camera, shift_ab, shift_gm);
  if (code != sdk_code::ok) {
    return std::unexpected(sdk_error_message(context.stores.camera_lost, code, shift_operation));
  }
  const WbShift shown = await_wb_shift(context, camera, {shift_ab, shift_gm});
  // Unlike apply_white_balance, a shift still not shown after 2 s is a failure, quoting the last
  // values read.
  if (shown == WbShift{shift_ab, shift_gm}) return {};
  return std::unexpected("The camera did not take WB Shift A/B " + std::to_string(shift_ab) +
                         ", G/M " + std::to_string(shift_gm) + " \u2014 it is showing A/B " +
                         std::to_string(shown[0]) + ", G/M " + std::to_string(shown[1]) +
                         ". Check the shift is not locked on the camera.");
}

Result<std::string> set_wb_preset(CameraThreadState& thread, std::string_view preset) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  // An unknown or empty name is refused before anything is written.
  const auto code = wb_preset_code(preset);
  if (!code) {
    return std::unexpected("Unknown white balance preset '" + std::string(preset) + "'.");
  }
  CameraContext& context = thread.context;
  const RawRef camera = thread.session->camera_ref.get();
  const ConfirmOutcome outcome =
      set_and_confirm_property(context, camera, property::white_balance, *code);
  // Answers the name read after confirmation, such as "Daylight".
  if (outcome.kind == ConfirmOutcome::Confirmed) return read_wb_mode_name(context.sdk, camera);
  if (outcome.kind == ConfirmOutcome::Error && is_busy_or_disconnect(outcome.code)) {
    return std::unexpected(sdk_error_message(context.stores.camera_lost, outcome.code,
                                             "Setting the camera's white balance"));
  }
  return std::unexpected("The camera did not accept that white balance \u2014 it is still on " +
                         read_wb_mode_name(context.sdk, camera) +
                         ". Take it out of any automatic scene mode and try again.");
}

Result<std::string> white_balance_mode(CameraThreadState& thread) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  return read_wb_mode_name(thread.context.sdk, thread.session->camera_ref.get());
}

Result<WhiteBalanceState> white_balance_state(CameraThreadState& thread) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  CameraSdk& sdk = thread.context.sdk;
  const RawRef camera = thread.session->camera_ref.get();
  const std::int32_t mode = read_wb_mode(sdk, camera);
  const WbShift shift = read_wb_shift(sdk, camera);
  WhiteBalanceState state;
  state.mode = wb_mode_name(mode);
  state.mode_code = mode;
  // Only mode 9 itself reads the Kelvin; a variant such as 25 falls to the nominal Kelvin, which
  // is none for codes outside the table.
  if (mode == static_cast<std::int32_t>(wb_mode_colour_temperature)) {
    state.kelvin = read_u32_property(sdk, camera, property::color_temperature);
  } else {
    state.nominal_kelvin = wb_nominal_kelvin(mode);
  }
  // The body's layout puts A/B at index 0 and G/M at index 1.
  state.shift_gm = shift[1];
  state.shift_ab = shift[0];
  return state;
}

}  // namespace kestrane::camera
