/*
 * Connects to, checks and closes the camera thread's one session with a body. first_listed_body
 * picks the body, and open_and_prepare opens it, sets the save destination and capacity, and
 * registers both event handlers. Only a fully prepared body becomes thread.session. The handlers
 * write into the shared stores, the transfer queue and camera_lost, which the trigger code and
 * camera_status read. camera_status uses a product-name read as a probe and closes the session
 * once the body has gone.
 */
#include "camera/session_requests.hpp"

#include <array>
#include <optional>

#include "camera/iso_recovery_file.hpp"
#include "camera/live_view.hpp"
#include "camera/property_ops.hpp"
#include "camera/sdk_events.hpp"
#include "camera/sdk_messages.hpp"

namespace kestrane::camera {

namespace {

constexpr std::uint32_t save_to_host = 2;
constexpr Capacity host_capacity{0x7FFFFFFF, 512, true};

CameraStatus connected_status(const std::string& model) { return {true, model, "", true}; }

// The list reference is released as soon as the first child is fetched, and the returned body
// reference is held on its own. A failed or zero count is reported as no camera found rather than
// through sdk_error_message, so it never marks the body lost.
Result<SdkRef> first_listed_body(CameraThreadState& thread) {
  CameraContext& context = thread.context;
  RawRef raw_list = RawRef::null;
  SdkError code = context.sdk.EdsGetCameraList(raw_list);
  if (code != sdk_code::ok) {
    return std::unexpected(sdk_error_message(context.stores.camera_lost, code, "Listing cameras"));
  }
  SdkRef list(context.sdk, raw_list);
  std::int32_t count = 0;
  if (context.sdk.EdsGetChildCount(list.get(), count) != sdk_code::ok || count <= 0) {
    return std::unexpected(no_camera_found_text);
  }
  RawRef raw_body = RawRef::null;
  code = context.sdk.EdsGetChildAtIndex(list.get(), 0, raw_body);
  list.reset();
  if (code != sdk_code::ok) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Opening the camera"));
  }
  return SdkRef(context.sdk, raw_body);
}

// Closes the session just opened on a body a later step could not set up.
std::string abandon(CameraContext& context, SdkRef& body, SdkError code, const char* operation) {
  // The session is closed while the reference is still held, and reset releases it only
  // afterwards.
  context.sdk.EdsCloseSession(body.get());
  body.reset();
  return sdk_error_message(context.stores.camera_lost, code, operation);
}

// The body is taken by value, so every failure path ends with it released. A failed open only
// releases it, because no session exists yet. Each later failure goes through abandon, which
// closes the session as well.
Result<SdkRef> open_and_prepare(CameraThreadState& thread, SdkRef body) {
  CameraContext& context = thread.context;
  CameraSdk& sdk = context.sdk;
  SdkError code = retry_while_busy(context, [&] { return sdk.EdsOpenSession(body.get()); });
  if (code != sdk_code::ok) {
    body.reset();
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Opening a camera session"));
  }
  const auto save_to = std::as_bytes(std::span(&save_to_host, 1));
  code = sdk.EdsSetPropertyData(body.get(), property::save_to, 0, save_to);
  if (code != sdk_code::ok) {
    return std::unexpected(abandon(context, body, code, "Setting the save destination"));
  }
  sdk.EdsSetCapacity(body.get(), host_capacity);
  code = sdk.EdsSetObjectEventHandler(
      body.get(), object_event_all,
      [&sdk, &queue = context.stores.transfer_queue](std::uint32_t event, RawRef item) {
        return on_object_event(sdk, queue, event, item);
      });
  if (code != sdk_code::ok) {
    return std::unexpected(abandon(context, body, code, "Registering for camera events"));
  }
  // Cleared once the session is open and set up, so a loss flagged before this session does not
  // carry over. The shutdown handler registered next is given this same flag.
  context.stores.camera_lost = false;
  sdk.EdsSetCameraStateEventHandler(
      body.get(), state_event_shutdown,
      [&lost = context.stores.camera_lost](std::uint32_t event, std::uint32_t parameter) {
        return on_camera_state_event(lost, event, parameter);
      });
  return body;
}

}  // namespace

Result<CameraStatus> connect_camera(CameraThreadState& thread) {
  // A failed SDK start is reported on every call. An open session is reported as it is, without
  // listing bodies again.
  if (thread.sdk_start_error) return std::unexpected(*thread.sdk_start_error);
  if (thread.session) return connected_status(thread.session->model);
  auto listed = first_listed_body(thread);
  if (!listed) return std::unexpected(listed.error());
  auto body = open_and_prepare(thread, std::move(*listed));
  if (!body) return std::unexpected(body.error());

  CameraSession session{read_product_name(thread.context.sdk, body->get()), std::nullopt,
                        std::move(*body), false};
  // An ISO an earlier run left raised on this model is put back. A failed
  // restore keeps it recorded; the next restore tries again.
  session.saved_iso = read_iso_recovery_file(thread.context.folders, session.model);
  (void)restore_live_view_iso(thread.context, session);
  // The session is stored only after every step has succeeded, so a failed connect leaves
  // thread.session empty.
  thread.session.emplace(std::move(session));
  return connected_status(thread.session->model);
}

void close_camera_session(CameraThreadState& thread) {
  // The session is taken out first, so thread.session is already empty while closing. The local
  // copy's camera_ref releases the body when this block ends, after EdsCloseSession.
  if (std::optional<CameraSession> session = std::exchange(thread.session, std::nullopt)) {
    CameraContext& context = thread.context;
    (void)restore_live_view_iso(context, *session);
    const RawRef body = session->camera_ref.get();
    if (session->live_view) {
      set_property_with_busy_retry(context, body, property::evf_output_device, evf_output_camera);
      set_property_with_busy_retry(context, body, property::evf_mode, evf_mode_off);
    }
    context.sdk.EdsCloseSession(body);
  }
  thread.context.stores.latest_live_frame.clear();
}

CameraStatus camera_status(CameraThreadState& thread) {
  if (thread.session) {
    std::array<std::byte, product_name_size> probe{};
    // Any read would serve as the probe. Only a disconnect code counts, and any other failure
    // leaves the session open.
    const SdkError code = thread.context.sdk.EdsGetPropertyData(thread.session->camera_ref.get(),
                                                                property::product_name, 0, probe);
    if (is_disconnect_code(code)) {
      // Clearing live_view first stops close_camera_session from writing live-view properties to a
      // body that is gone.
      thread.session->live_view = false;
      close_camera_session(thread);
    }
  }
  if (thread.sdk_start_error) return {false, "", *thread.sdk_start_error, true};
  if (thread.session) return connected_status(thread.session->model);
  return {false, "", "", true};
}

}  // namespace kestrane::camera
