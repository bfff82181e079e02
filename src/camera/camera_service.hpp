#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "camera/camera_core.hpp"
#include "camera/deadlines.hpp"
#include "camera/request_sender.hpp"
#include "camera/requests.hpp"

namespace kestrane::camera {

inline constexpr const char* no_response_text = "the camera did not respond in time";
inline constexpr const char* not_responding_text = "The camera thread is not responding.";

// The commands' side of the camera thread: starts it on first use, sends each
// request with its own reply channel and waits for the reply until the
// command's deadline. Any number of commands may wait at once.
class CameraService {
 public:
  CameraService(std::shared_ptr<CameraSdk> sdk, std::shared_ptr<Clock> clock,
                CameraFolders folders = {},
                std::unique_ptr<IsoRecovery> iso_recovery = std::make_unique<NoIsoRecovery>());
  ~CameraService();
  CameraService(const CameraService&) = delete;
  CameraService& operator=(const CameraService&) = delete;

  Result<CameraStatus> connect();
  Done disconnect();
  // Never fails: a camera thread that cannot be reached or does not answer
  // within 5 s gives the not-responding status.
  CameraStatus status();

  Result<ExposureOptions> exposure_options();
  Result<ExposureOptions> set_exposure(std::string setting, std::uint32_t value);
  Done apply_white_balance(std::uint32_t kelvin, std::int32_t shift_gm, std::int32_t shift_ab);
  Done apply_wb_shift(std::int32_t shift_gm, std::int32_t shift_ab);
  Result<std::string> set_wb_preset(std::string preset);
  Result<std::string> white_balance_mode();
  Result<WhiteBalanceState> white_balance_state();

  // Sends the request `make(reply sender)` builds and waits up to `wait` (no
  // deadline without one). Fails with the transport's text: the thread could
  // not be started, the sender is poisoned, the thread has stopped, or no reply
  // came in time.
  template <typename Reply, typename MakeRequest>
  Result<Reply> ask(MakeRequest make, std::optional<Duration> wait);

  // The same, for the replies that are themselves a result.
  template <typename T, typename MakeRequest>
  Result<T> ask_result(MakeRequest make, std::optional<Duration> wait) {
    auto reply = ask<Result<T>>(std::move(make), wait);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return std::move(*reply);
  }

  CameraStores& stores() { return core_->stores; }

 private:
  // camera_worker_init: runs once; a command arriving meanwhile waits for it.
  Result<CameraRequestSender*> started_sender();
  void start_worker();

  std::shared_ptr<CameraCore> core_;
  std::mutex start_mutex_;
  std::unique_ptr<CameraRequestSender> sender_;
  std::optional<std::string> start_error_;
};

CameraStatus not_responding_status();

template <typename Reply, typename MakeRequest>
Result<Reply> CameraService::ask(MakeRequest make, std::optional<Duration> wait) {
  auto sender = started_sender();
  if (!sender) return std::unexpected(std::move(sender.error()));
  auto [reply_sender, receiver] = make_reply_channel<Reply>();
  if (auto failure = (*sender)->send(make(std::move(reply_sender)))) {
    return std::unexpected(std::move(*failure));
  }
  Clock& clock = *core_->clock;
  const auto until = wait ? deadline_after(clock.now(), *wait) : std::nullopt;
  std::optional<Reply> reply = receiver.wait(clock, until);
  if (!reply) return std::unexpected(no_response_text);
  return std::move(*reply);
}

}  // namespace kestrane::camera
