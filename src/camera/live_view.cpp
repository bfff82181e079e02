/*
 * Switches live view on and off and manages the optional ISO boost that brightens it. Turning on
 * sets the viewfinder mode, then sends the output to the computer. Turning off first puts any
 * raised ISO back, only then hands the output back to the camera, and clears the stored frame. The
 * boost records the operator's ISO in the recovery file before raising the body's ISO and keeps it
 * in session.saved_iso. Restoring writes that value back and forgets it only once the body
 * confirms it.
 */
#include "camera/live_view.hpp"

#include <algorithm>
#include <string>

#include "camera/exposure_labels.hpp"
#include "camera/iso_recovery_file.hpp"
#include "camera/property_ops.hpp"
#include "camera/sdk_messages.hpp"
#include "camera/session_requests.hpp"

namespace kestrane::camera {

namespace {

// 40 eighth stops is 5 stops; 120 is ISO 6400.
constexpr std::uint32_t max_boost = 40;
constexpr std::uint32_t max_boosted_iso = 120;

std::string restore_failure(std::uint32_t iso, const std::string& detail) {
  return "Could not put the ISO back to " + iso_label(iso) +
         " after live view, so no photo was taken" + detail +
         ". Check the camera's ISO before shooting.";
}

Done live_view_on(CameraContext& context, CameraSession& session, bool brighten) {
  const RawRef camera = session.camera_ref.get();
  SdkError code = set_property_with_busy_retry(context, camera, property::evf_mode, evf_mode_on);
  if (code != sdk_code::ok) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Enabling live view"));
  }
  code = set_property_with_busy_retry(context, camera, property::evf_output_device,
                                      evf_output_computer);
  if (code != sdk_code::ok) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Switching live view"));
  }
  // The flag is set only after both writes succeed; a failed ISO raise does not undo live view,
  // since raising reports nothing.
  session.live_view = true;
  if (brighten) raise_live_view_iso(context, session);
  return {};
}

Done live_view_off(CameraContext& context, CameraSession& session) {
  // The ISO goes back before live view is touched, and a failed restore leaves live view on and
  // the boost still recorded.
  if (auto restored = restore_live_view_iso(context, session); !restored) return restored;
  if (!session.live_view) {
    // With live view already off there is nothing to switch, but the stored frame is still
    // cleared.
    context.stores.latest_live_frame.clear();
    return {};
  }
  const RawRef camera = session.camera_ref.get();
  const SdkError code =
      set_property_with_busy_retry(context, camera, property::evf_output_device, evf_output_camera);
  if (code != sdk_code::ok) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Switching live view"));
  }
  // The result of turning the mode off is not checked: once the output is back on the camera, the
  // session counts live view as off.
  set_property_with_busy_retry(context, camera, property::evf_mode, evf_mode_off);
  session.live_view = false;
  context.stores.latest_live_frame.clear();
  return {};
}

}  // namespace

Done set_live_view(CameraContext& context, CameraSession& session, bool enabled, bool brighten) {
  if (!enabled) return live_view_off(context, session);
  if (!session.live_view) return live_view_on(context, session, brighten);
  // Already on: only the brighten choice changes.
  if (brighten) {
    raise_live_view_iso(context, session);
    return {};
  }
  return restore_live_view_iso(context, session);
}

Done live_view_request(CameraThreadState& thread, bool enabled, bool brighten) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  return set_live_view(thread.context, *thread.session, enabled, brighten);
}

void raise_live_view_iso(CameraContext& context, CameraSession& session) {
  if (session.saved_iso) return;  // a boost is never stacked
  const RawRef camera = session.camera_ref.get();
  const std::uint32_t current = read_u32_property(context.sdk, camera, property::iso);
  const std::vector<std::uint32_t> allowed =
      read_property_choices(context.sdk, camera, property::iso);
  if (current == 0) return;  // Auto, or unreadable
  // Past ISO 6400 there is nothing to raise to, and current + 40 could wrap.
  if (current >= max_boosted_iso) return;
  // From code 72 (ISO 100) the limit is 112 (ISO 3200); from 104 (ISO 1600) it is min(144, 120) =
  // 120 (ISO 6400). The target is the highest offered code above the current one and within the
  // limit.
  const std::uint32_t limit = std::min(current + max_boost, max_boosted_iso);
  std::optional<std::uint32_t> target;
  for (const std::uint32_t value : allowed) {
    if (value > current && value <= limit && (!target || value > *target)) target = value;
  }
  if (!target) return;
  // Recorded before the body is touched, so a crash mid-write still leaves a
  // way back.
  write_iso_recovery_file(context.folders, session.model, current);
  if (set_property_with_busy_retry(context, camera, property::iso, *target) != sdk_code::ok) {
    // A failed write is taken to leave the body's ISO unchanged, so the record is dropped and
    // saved_iso stays empty.
    delete_iso_recovery_file(context.folders);
    return;
  }
  session.saved_iso = current;
}

Done restore_live_view_iso(CameraContext& context, CameraSession& session) {
  if (!session.saved_iso) return {};
  const std::uint32_t iso = *session.saved_iso;
  const ConfirmOutcome outcome =
      set_and_confirm_property(context, session.camera_ref.get(), property::iso, iso);
  // Only a confirmed restore clears the saved ISO and deletes the file; otherwise both stay, so a
  // later restore or the next Connect can try again.
  switch (outcome.kind) {
    case ConfirmOutcome::Confirmed:
      session.saved_iso.reset();
      delete_iso_recovery_file(context.folders);
      return {};
    case ConfirmOutcome::NotConfirmed:
      return std::unexpected(restore_failure(iso, ""));
    case ConfirmOutcome::Error:
      break;
  }
  return std::unexpected(restore_failure(
      iso, " \u2014 " +
               sdk_error_message(context.stores.camera_lost, outcome.code, "Restoring the ISO")));
}

}  // namespace kestrane::camera
