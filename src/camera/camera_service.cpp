/*
 * Implements the command side of the camera thread. Each public call builds its request around a
 * fresh reply sender and waits through ask with that call's deadline. started_sender starts the
 * thread at most once, under a mutex. The thread and the service share one CameraCore and one
 * request channel, so the core lives as long as either of them holds it.
 */
#include "camera/camera_service.hpp"

#include <system_error>
#include <thread>

#include "camera/worker.hpp"
#include "platform/thread_name.hpp"

namespace kestrane::camera {

// The core takes the ISO recovery before the folders, the reverse of this constructor's parameter
// order.
CameraService::CameraService(std::shared_ptr<CameraSdk> sdk, std::shared_ptr<Clock> clock,
                             CameraFolders folders, std::unique_ptr<IsoRecovery> iso_recovery)
    : core_(std::make_shared<CameraCore>(std::move(sdk), std::move(clock), std::move(iso_recovery),
                                         std::move(folders))) {}

// Closing the sending end lets the thread finish the queued requests and end;
// it is not waited for, as a shot may still be counting down.
CameraService::~CameraService() = default;

Result<CameraStatus> CameraService::connect() {
  return ask_result<CameraStatus>(
      [](ReplySender<Result<CameraStatus>> reply) { return request::Connect{std::move(reply)}; },
      deadline::connect);
}

Done CameraService::disconnect() {
  return ask_result<void>(
      [](ReplySender<Done> reply) { return request::Disconnect{std::move(reply)}; },
      deadline::disconnect);
}

CameraStatus CameraService::status() {
  auto reply = ask<CameraStatus>(
      [](ReplySender<CameraStatus> reply) { return request::Status{std::move(reply)}; },
      deadline::status);
  // Any transport failure, a missed deadline included, becomes the not-responding status rather
  // than an error.
  return reply ? std::move(*reply) : not_responding_status();
}

Result<ExposureOptions> CameraService::exposure_options() {
  return ask_result<ExposureOptions>(
      [](ReplySender<Result<ExposureOptions>> reply) {
        return request::GetExposureOptions{std::move(reply)};
      },
      deadline::exposure_options);
}

Result<ExposureOptions> CameraService::set_exposure(std::string setting, std::uint32_t value) {
  return ask_result<ExposureOptions>(
      [&](ReplySender<Result<ExposureOptions>> reply) {
        return request::SetExposure{std::move(setting), value, std::move(reply)};
      },
      deadline::set_exposure);
}

Done CameraService::apply_white_balance(std::uint32_t kelvin, std::int32_t shift_gm,
                                        std::int32_t shift_ab) {
  return ask_result<void>(
      [&](ReplySender<Done> reply) {
        return request::ApplyWhiteBalance{kelvin, shift_gm, shift_ab, std::move(reply)};
      },
      deadline::apply_white_balance);
}

Done CameraService::apply_wb_shift(std::int32_t shift_gm, std::int32_t shift_ab) {
  return ask_result<void>(
      [&](ReplySender<Done> reply) {
        return request::ApplyWbShift{shift_gm, shift_ab, std::move(reply)};
      },
      deadline::apply_wb_shift);
}

Result<std::string> CameraService::set_wb_preset(std::string preset) {
  return ask_result<std::string>(
      [&](ReplySender<Result<std::string>> reply) {
        return request::SetWbPreset{std::move(preset), std::move(reply)};
      },
      deadline::set_wb_preset);
}

Result<std::string> CameraService::white_balance_mode() {
  return ask_result<std::string>(
      [](ReplySender<Result<std::string>> reply) {
        return request::GetWhiteBalanceMode{std::move(reply)};
      },
      deadline::white_balance_mode);
}

Result<WhiteBalanceState> CameraService::white_balance_state() {
  return ask_result<WhiteBalanceState>(
      [](ReplySender<Result<WhiteBalanceState>> reply) {
        return request::GetWhiteBalanceState{std::move(reply)};
      },
      deadline::white_balance_state);
}

Result<CameraRequestSender*> CameraService::started_sender() {
  std::lock_guard lock(start_mutex_);
  // A start that failed is remembered and never retried, so every later call returns the same
  // error.
  if (!sender_ && !start_error_) start_worker();
  if (start_error_) return std::unexpected(*start_error_);
  return sender_.get();
}

void CameraService::start_worker() {
  auto channel = std::make_shared<RequestChannel>();
  try {
    // The thread holds its own copy of core_, so the core lives as long as the thread does, even
    // after the service is gone.
    std::thread([core = core_, receiver = RequestReceiver(channel)]() mutable {
      platform::name_current_thread("edsdk");
      try {
        run_camera_worker(*core, std::move(receiver));
      } catch (...) {
        // The thread ends here; its receiving end is gone, so waiting commands
        // wake at once and later sends report a stopped thread.
      }
    }).detach();
  } catch (const std::system_error& error) {
    // sender_ stays null on this path, so started_sender reports this text to every caller.
    start_error_ = std::string("failed to start the camera thread: ") + error.what();
    return;
  }
  // Set only after the thread was launched, so a non-null sender_ means the thread was started.
  sender_ = std::make_unique<CameraRequestSender>(std::move(channel));
}

// Built from not_responding_text; status() uses it whenever the thread gives no reply.
CameraStatus not_responding_status() { return {false, "", not_responding_text, true}; }

}  // namespace kestrane::camera
