/*
 * Binds the Clock interface to the real steady clock and thread sleeps, and builds deadlines that
 * are checked for overflow before the time point's count is added to.
 */
#include "camera/clock.hpp"

#include <limits>
#include <thread>

namespace kestrane::camera {

TimePoint SteadyClock::now() const { return std::chrono::steady_clock::now(); }

void SteadyClock::sleep_for(Duration pause) { std::this_thread::sleep_for(pause); }

bool SteadyClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                             std::optional<TimePoint> deadline,
                             const std::function<bool()>& ready) {
  // No deadline means an unbounded wait, so the result is always true: the predicate form returns
  // only once ready() holds.
  if (!deadline) {
    signal.wait(lock, ready);
    return true;
  }
  return signal.wait_until(lock, *deadline, ready);
}

std::optional<TimePoint> deadline_after(TimePoint now, Duration wait) {
  const auto since_epoch = now.time_since_epoch().count();
  const auto extra = std::chrono::duration_cast<TimePoint::duration>(wait).count();
  // The comparison comes before the addition because the signed sum could itself overflow; a wait
  // of zero or less skips the check.
  if (extra > 0 && since_epoch > std::numeric_limits<decltype(since_epoch)>::max() - extra) {
    return std::nullopt;
  }
  return now + std::chrono::duration_cast<TimePoint::duration>(wait);
}

}  // namespace kestrane::camera
