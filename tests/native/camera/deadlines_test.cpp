/*
 * Checks how camera wait limits are computed: a trigger wait is the delay in milliseconds plus 30
 * seconds, and a deadline that cannot be represented becomes no deadline.
 */
#include "camera/deadlines.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kestrane::camera {
namespace {

using namespace std::chrono_literals;

TEST(TriggerWait, IsTheDelayPlusThirtySeconds) {
  EXPECT_EQ(trigger_wait(0), Duration(30s));
  EXPECT_EQ(trigger_wait(1500), Duration(31500ms));
  EXPECT_EQ(trigger_wait(999), Duration(30999ms));
}

TEST(TriggerWait, TooLongToCountHasNoDeadline) {
  EXPECT_EQ(trigger_wait(std::numeric_limits<std::uint64_t>::max()), std::nullopt);
  // Delays of 2^53 milliseconds and above give no deadline.
  EXPECT_EQ(trigger_wait(std::uint64_t{1} << 53), std::nullopt);
}

TEST(DeadlineAfter, BeyondTheClockHasNoDeadline) {
  const TimePoint late = TimePoint::max() - 1s;
  // Adding 2s to a point 1s before TimePoint::max would pass the clock's end, so the result is
  // empty; 500ms still fits.
  EXPECT_EQ(deadline_after(late, 2s), std::nullopt);
  EXPECT_EQ(deadline_after(late, 500ms), late + 500ms);
}

}  // namespace
}  // namespace kestrane::camera
