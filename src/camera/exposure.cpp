/*
 * Reads and writes the body's four exposure settings through one table that ties each setting's
 * name, property id, error wording and labeller to the ExposureOptions members it fills. Reading
 * walks the table, pulling each property's offered codes and current code from the SDK and
 * labelling the codes. Writing looks the setting up by name and checks the value against what the
 * body offers now. It then writes the value and waits for the body to show it before answering
 * fresh options. While live view holds a raised ISO in session.saved_iso, the ISO reported and
 * written is the operator's saved one, not the body's.
 */
#include "camera/exposure.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "camera/exposure_labels.hpp"
#include "camera/iso_recovery_file.hpp"
#include "camera/property_ops.hpp"
#include "camera/sdk_messages.hpp"
#include "camera/session_requests.hpp"

namespace kestrane::camera {

namespace {

constexpr std::string_view no_longer_offered_text =
    "The camera no longer offers that value \u2014 its mode or lens may have changed. Reconnect "
    "and try again.";

// One row per setting; choices and current are member pointers, so a single loop fills whichever
// ExposureOptions fields a row names.
struct ExposureSetting {
  std::string_view name;
  PropertyId id;
  std::string_view operation;
  std::string (*label)(std::uint32_t);
  std::vector<ExposureChoice> ExposureOptions::*choices;
  std::uint32_t ExposureOptions::*current;
};

// In the order the options list them.
constexpr std::array<ExposureSetting, 4> exposure_settings{{
    {"iso", property::iso, "Setting the ISO", iso_label, &ExposureOptions::iso,
     &ExposureOptions::iso_current},
    {"aperture", property::aperture, "Setting the aperture", aperture_label,
     &ExposureOptions::aperture, &ExposureOptions::aperture_current},
    {"shutter", property::shutter, "Setting the shutter speed", shutter_label,
     &ExposureOptions::shutter, &ExposureOptions::shutter_current},
    {"compensation", property::exposure_compensation, "Setting the exposure compensation",
     compensation_label, &ExposureOptions::compensation, &ExposureOptions::compensation_current},
}};

// The options with the operator's ISO in place of a raised one.
ExposureOptions options_for(const CameraSession& session, CameraSdk& sdk) {
  ExposureOptions options = read_exposure_options(sdk, session.camera_ref.get());
  // While a boost is active the body reports the raised ISO, so that value is overwritten with the
  // one a restore will write back.
  if (session.saved_iso) options.iso_current = *session.saved_iso;
  return options;
}

bool offers(const std::vector<std::uint32_t>& choices, std::uint32_t value) {
  return std::ranges::find(choices, value) != choices.end();
}

}  // namespace

ExposureOptions read_exposure_options(CameraSdk& sdk, RawRef camera) {
  ExposureOptions options;
  for (const ExposureSetting& setting : exposure_settings) {
    // Each setting costs two SDK reads: its offered codes, each given its own label, and its
    // current code.
    options.*setting.choices =
        exposure_choices(read_property_choices(sdk, camera, setting.id), setting.label);
    options.*setting.current = read_u32_property(sdk, camera, setting.id);
  }
  options.shooting_mode = ae_mode_name(read_u32_property(sdk, camera, property::ae_mode));
  return options;
}

std::vector<std::uint32_t> read_iso_choices(CameraSdk& sdk, RawRef camera) {
  return read_property_choices(sdk, camera, property::iso);
}

std::vector<ExposureChoice> exposure_choices(std::span<const std::uint32_t> codes,
                                             std::string (*label)(std::uint32_t)) {
  std::vector<ExposureChoice> choices;
  choices.reserve(codes.size());
  for (const std::uint32_t code : codes) choices.push_back({code, label(code)});
  return choices;
}

Result<ExposureOptions> get_exposure_options(CameraThreadState& thread) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  return options_for(*thread.session, thread.context.sdk);
}

Result<ExposureOptions> set_exposure(CameraThreadState& thread, std::string_view setting_name,
                                     std::uint32_t value) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  // Names are matched exactly, so "ISO" or "Iso" is rejected as unknown.
  const auto setting = std::ranges::find(exposure_settings, setting_name, &ExposureSetting::name);
  if (setting == exposure_settings.end()) {
    return std::unexpected("Unknown exposure setting '" + std::string(setting_name) + "'.");
  }
  CameraContext& context = thread.context;
  CameraSession& session = *thread.session;
  const RawRef camera = session.camera_ref.get();

  if (setting->id == property::iso && session.saved_iso) {
    // The body stays on the raised ISO; restoring it later writes this value.
    if (!offers(read_iso_choices(context.sdk, camera), value)) {
      return std::unexpected(std::string(no_longer_offered_text));
    }
    session.saved_iso = value;
    write_iso_recovery_file(context.folders, session.model, value);
    return options_for(session, context.sdk);
  }

  const std::vector<std::uint32_t> choices =
      read_property_choices(context.sdk, camera, setting->id);
  // An empty choice list is taken as the current shooting mode refusing the setting, so the error
  // names that mode rather than the value.
  if (choices.empty()) {
    const std::string mode =
        ae_mode_name(read_u32_property(context.sdk, camera, property::ae_mode));
    return std::unexpected("The camera is not accepting that setting in " + mode +
                           " mode. Switch the mode dial to M or Av and try again.");
  }
  if (!offers(choices, value)) return std::unexpected(std::string(no_longer_offered_text));
  // A body shows a write in its reads only some event pumps later. Answering
  // before then would hand the page the old value as current, and the page
  // holds each photo's ISO against it.
  const ConfirmOutcome outcome = set_and_confirm_property(context, camera, setting->id, value);
  // A write that is not confirmed in time is not reported as a failure: only Error returns one,
  // and the options read next show whatever the body then reports.
  if (outcome.kind == ConfirmOutcome::Error) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, outcome.code, setting->operation));
  }
  return options_for(session, context.sdk);
}

}  // namespace kestrane::camera
