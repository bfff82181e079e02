#pragma once

#include <atomic>
#include <mutex>

#include "camera/clock.hpp"

namespace kestrane::camera::testing {

// Time moves only when the camera thread pauses (sleep_for) or a test advances
// it. Waits poll in 1 ms real slices, so a waiter notices advanced time at once
// and no test waits out a real deadline.
class FakeClock final : public Clock {
 public:
  TimePoint now() const override;
  void sleep_for(Duration pause) override;
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                  std::optional<TimePoint> deadline, const std::function<bool()>& ready) override;

  void advance(Duration step);
  int waiters() const { return waiters_; }
  // Real-time wait (bounded) until at least `count` threads wait on this clock.
  bool await_waiters(int count) const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{std::chrono::hours(1000)};
  std::atomic<int> waiters_{0};
};

}  // namespace kestrane::camera::testing
