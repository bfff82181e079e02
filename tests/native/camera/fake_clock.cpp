/*
 * now_ is guarded by mutex_, which is separate from the lock a waiter passes in. wait_until counts
 * itself in waiters_ for the whole wait, so await_waiters can tell a test when another thread is
 * blocked.
 */
#include "fake_clock.hpp"

#include <thread>

namespace kestrane::camera::testing {

using namespace std::chrono_literals;

TimePoint FakeClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void FakeClock::sleep_for(Duration pause) { advance(pause); }

void FakeClock::advance(Duration step) {
  std::lock_guard lock(mutex_);
  now_ += std::chrono::duration_cast<TimePoint::duration>(step);
}

bool FakeClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                           std::optional<TimePoint> deadline, const std::function<bool()>& ready) {
  ++waiters_;
  bool done = ready();
  while (!done && !(deadline && now() >= *deadline)) {
    signal.wait_for(lock, 1ms);
    done = ready();
  }
  --waiters_;
  return done;
}

// Gives up after about five seconds of real time (5000 one-millisecond sleeps).
bool FakeClock::await_waiters(int count) const {
  for (int tries = 0; tries < 5000; ++tries) {
    if (waiters_ >= count) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

}  // namespace kestrane::camera::testing
