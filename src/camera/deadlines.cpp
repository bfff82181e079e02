/*
 * Turns a shutter delay in milliseconds into a wait that includes the trigger margin.
 */
#include "camera/deadlines.hpp"

#include <limits>

namespace kestrane::camera {

std::optional<Duration> trigger_wait(std::uint64_t delay_ms) {
  using Rep = Duration::rep;
  constexpr Rep per_ms = std::chrono::duration_cast<Duration>(std::chrono::milliseconds(1)).count();
  constexpr Rep room = std::numeric_limits<Rep>::max() - deadline::trigger_margin.count();
  // Bounding delay_ms by room / per_ms keeps both the product and the added margin within Rep.
  if (delay_ms > static_cast<std::uint64_t>(room / per_ms)) return std::nullopt;
  return Duration(static_cast<Rep>(delay_ms) * per_ms) + deadline::trigger_margin;
}

}  // namespace kestrane::camera
