/*
 * The request messages the camera thread accepts, each a plain set of arguments plus a ReplySender
 * typed by what its command waits for. ReplySender declares its own move constructor, so it cannot
 * be copied, and that makes every request move-only. CameraRequest joins them in one variant that
 * the channel queues and the handler visits.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "camera/records.hpp"
#include "camera/reply_channel.hpp"
#include "common/result.hpp"

namespace kestrane::camera {

using kestrane::Result;
using Done = Result<void>;

namespace request {

struct Connect {
  ReplySender<Result<CameraStatus>> reply;
};
struct Disconnect {
  ReplySender<Done> reply;
};
struct Trigger {
  std::uint64_t delay_ms = 0;
  ReplySender<Result<CaptureResult>> reply;
};
struct LiveView {
  bool enabled = false;
  bool brighten = false;
  ReplySender<Done> reply;
};
struct Status {
  // A bare status, not a Result, so this request has no failure reply.
  ReplySender<CameraStatus> reply;
};
struct GetExposureOptions {
  ReplySender<Result<ExposureOptions>> reply;
};
struct SetExposure {
  std::string setting;
  std::uint32_t value = 0;
  ReplySender<Result<ExposureOptions>> reply;
};
struct ApplyWhiteBalance {
  std::uint32_t kelvin = 0;
  std::int32_t shift_gm = 0;
  std::int32_t shift_ab = 0;
  ReplySender<Done> reply;
};
struct ApplyWbShift {
  std::int32_t shift_gm = 0;
  std::int32_t shift_ab = 0;
  ReplySender<Done> reply;
};
struct SetWbPreset {
  std::string preset;
  // Replies with a string on success, unlike the other white-balance setters.
  ReplySender<Result<std::string>> reply;
};
struct GetWhiteBalanceMode {
  ReplySender<Result<std::string>> reply;
};
struct GetWhiteBalanceState {
  ReplySender<Result<WhiteBalanceState>> reply;
};

}  // namespace request

// One message to the camera thread; each carries the sending end of its
// command's own reply channel and gets exactly one reply.
using CameraRequest =
    std::variant<request::Connect, request::Disconnect, request::Trigger, request::LiveView,
                 request::Status, request::GetExposureOptions, request::SetExposure,
                 request::ApplyWhiteBalance, request::ApplyWbShift, request::SetWbPreset,
                 request::GetWhiteBalanceMode, request::GetWhiteBalanceState>;

}  // namespace kestrane::camera
