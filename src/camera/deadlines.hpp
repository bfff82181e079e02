#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "camera/clock.hpp"

namespace kestrane::camera {

// How long each camera command waits for its reply, counted from the send.
namespace deadline {
using namespace std::chrono_literals;
inline constexpr Duration connect = 30s;
inline constexpr Duration disconnect = 15s;
inline constexpr Duration live_view = 15s;
inline constexpr Duration status = 5s;
inline constexpr Duration exposure_options = 15s;
inline constexpr Duration set_exposure = 20s;
inline constexpr Duration apply_white_balance = 20s;
inline constexpr Duration apply_wb_shift = 20s;
inline constexpr Duration set_wb_preset = 15s;
inline constexpr Duration white_balance_mode = 10s;
inline constexpr Duration white_balance_state = 10s;
inline constexpr Duration trigger_margin = 30s;
}  // namespace deadline

// The shutter delay plus 30 s, or nothing when that is too long to count:
// such a wait has no deadline.
std::optional<Duration> trigger_wait(std::uint64_t delay_ms);

}  // namespace kestrane::camera
