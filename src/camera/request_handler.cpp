/*
 * Dispatches one CameraRequest to the operation it names and sends that operation's result through
 * the request's own reply sender. std::visit calls the Handler overload that matches the held
 * alternative; an exact non-template overload wins over the template. Alternatives without one,
 * such as Trigger and LiveView, fall to the template, which replies with an error. Every path
 * sends exactly one reply.
 */
#include "camera/request_handler.hpp"

#include "camera/exposure.hpp"
#include "camera/session_requests.hpp"
#include "camera/white_balance.hpp"

namespace kestrane::camera {

namespace {

constexpr const char* not_supported_text = "This camera does not support that operation.";

struct Handler {
  CameraThreadState& thread;

  void operator()(request::Connect& request) const { request.reply.send(connect_camera(thread)); }

  void operator()(request::Disconnect& request) const {
    close_camera_session(thread);
    // Replies with an empty success once the session is closed.
    request.reply.send({});
  }

  void operator()(request::Status& request) const { request.reply.send(camera_status(thread)); }

  void operator()(request::GetExposureOptions& request) const {
    request.reply.send(get_exposure_options(thread));
  }

  void operator()(request::SetExposure& request) const {
    request.reply.send(set_exposure(thread, request.setting, request.value));
  }

  void operator()(request::ApplyWhiteBalance& request) const {
    request.reply.send(
        apply_white_balance(thread, request.kelvin, request.shift_gm, request.shift_ab));
  }

  void operator()(request::ApplyWbShift& request) const {
    request.reply.send(apply_wb_shift(thread, request.shift_gm, request.shift_ab));
  }

  void operator()(request::SetWbPreset& request) const {
    request.reply.send(set_wb_preset(thread, request.preset));
  }

  void operator()(request::GetWhiteBalanceMode& request) const {
    request.reply.send(white_balance_mode(thread));
  }

  void operator()(request::GetWhiteBalanceState& request) const {
    request.reply.send(white_balance_state(thread));
  }

  // Exposure, white balance, live view and the shot have no handlers in this
  // build yet; they still get their one reply.
  template <typename Request>
  void operator()(Request& request) const {
    request.reply.send(
        std::unexpected(thread.session ? not_supported_text : no_camera_connected_text));
  }
};

}  // namespace

void handle_camera_request(CameraRequest request, CameraThreadState& thread) {
  std::visit(Handler{thread}, request);
}

}  // namespace kestrane::camera
