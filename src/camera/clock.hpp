#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrane::camera {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// Every wait and pause of the camera code goes through this, so tests can run
// a 30 s deadline or a 4 s busy retry on a clock of their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual void sleep_for(Duration pause) = 0;
  // Waits on `signal` (whose mutex `lock` holds) until `ready()` holds or the
  // deadline passes; without a deadline it waits for `ready()` alone. Returns
  // `ready()`.
  virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                          std::optional<TimePoint> deadline,
                          const std::function<bool()>& ready) = 0;
};

class SteadyClock final : public Clock {
 public:
  TimePoint now() const override;
  void sleep_for(Duration pause) override;
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                  std::optional<TimePoint> deadline, const std::function<bool()>& ready) override;
};

// now + wait, or nothing when the clock cannot represent the sum: such a wait
// has no deadline.
std::optional<TimePoint> deadline_after(TimePoint now, Duration wait);

}  // namespace kestrane::camera
