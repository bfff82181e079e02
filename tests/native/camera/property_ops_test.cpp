/*
 * Tests two property helpers over the fake SDK and the fake clock. set_property_with_busy_retry
 * repeats a write while the body answers a busy code, pumps events once between tries, and gives
 * up after about four seconds. set_and_confirm_property writes a value, then reads it back until
 * the body shows it or about two seconds pass. Each case scripts the fake's codes and checks the
 * result, the elapsed fake time and the calls made.
 */
#include "camera/property_ops.hpp"

#include <gtest/gtest.h>

#include "camera/session_requests.hpp"
#include "harness.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;

struct RetryCase {
  const char* name;
  std::vector<SdkError> codes;
  std::optional<SdkError> then;
  SdkError result;
  int attempts;  // 0: not checked
  Duration min_elapsed;
  Duration max_elapsed;
};

class BusyRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(BusyRetry, RetriesBusyCodesForFourSeconds) {
  const RetryCase& c = GetParam();
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  h.sdk->script("EdsSetPropertyData", c.codes, c.then, property::iso);
  // Elapsed time comes from the fake clock, so the waits take no real time.
  const TimePoint start = h.clock.now();

  EXPECT_EQ(set_property_with_busy_retry(h.thread.context, h.body(), property::iso, 88), c.result);

  const Duration elapsed = h.clock.now() - start;
  EXPECT_GE(elapsed, c.min_elapsed);
  EXPECT_LE(elapsed, c.max_elapsed);
  const auto calls = h.sdk->calls();
  // Counts only ISO writes, because Connect also made calls.
  const int writes = static_cast<int>(std::ranges::count_if(calls, [](const Call& call) {
    return call.name == "EdsSetPropertyData" && call.property == property::iso;
  }));
  if (c.attempts) {
    EXPECT_EQ(writes, c.attempts);
  }
  // EdsGetEvent is counted over the whole log, so this also requires that Connect made no pumps.
  EXPECT_EQ(h.sdk->count("EdsGetEvent"), writes - 1) << "one pump between tries";
  // The value lands only when a write finally succeeds; failed writes leave it unset.
  EXPECT_EQ(h.sdk->value(0, property::iso), c.result == 0 ? std::optional(88u) : std::nullopt);
}

// Codes 0x81 and 0x2019 count as busy and are retried 100 ms apart. Three busy answers then
// success make four writes in 300 ms, and forty make 41 writes in exactly 4 s. Busy for ever stops
// between 4 s and 4.2 s. 0x2, or a disconnect (0x61) after a busy answer, ends the retry at once
// with that code.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusyRetry,
    ::testing::Values(
        RetryCase{"FirstTry", {}, std::nullopt, 0, 1, 0ms, 0ms},
        RetryCase{"BusyThreeTimes", {0x81, 0x2019, 0x81}, 0, 0, 4, 300ms, 300ms},
        RetryCase{"BusyJustUnderFourSeconds", std::vector<SdkError>(40, 0x81), 0, 0, 41, 4s, 4s},
        RetryCase{"BusyForEver", {}, 0x2019, 0x2019, 0, 4s, 4200ms},
        RetryCase{"OtherCodeAtOnce", {0x2}, std::nullopt, 0x2, 1, 0ms, 0ms},
        RetryCase{"BusyThenUnplugged", {0x81, 0x61}, std::nullopt, 0x61, 2, 100ms, 100ms}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConfirmCase {
  const char* name;
  std::uint32_t value;
  std::optional<std::optional<int>> delay;  // reads before the write shows; inner none: never
  std::optional<SdkError> failing_reads;
  std::optional<SdkError> failing_write;
  ConfirmOutcome outcome;
  Duration max_elapsed;
};

class SetAndConfirm : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(SetAndConfirm, ReadsBackUntilTheBodyShowsTheValue) {
  const ConfirmCase& c = GetParam();
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  // Delayed writes keep reads showing the old value for the given number of reads, or for ever.
  if (c.delay) h.sdk->delay_writes(property::color_temperature, *c.delay);
  if (c.failing_reads)
    h.sdk->script("EdsGetPropertyData", {}, c.failing_reads, property::color_temperature);
  if (c.failing_write)
    h.sdk->script("EdsSetPropertyData", {*c.failing_write}, {}, property::color_temperature);
  const TimePoint start = h.clock.now();

  EXPECT_EQ(
      set_and_confirm_property(h.thread.context, h.body(), property::color_temperature, c.value),
      c.outcome);
  // Only an upper bound is checked: Never and NonZeroWithFailingReads give up within 2020 ms of
  // fake time.
  EXPECT_LE(h.clock.now() - start, c.max_elapsed);
  const int reads = static_cast<int>(std::ranges::count_if(h.sdk->calls(), [](const Call& call) {
    return call.name == "EdsGetPropertyData" && call.property == property::color_temperature;
  }));
  // A failed write is reported without any read-back; every other outcome reads at least once.
  EXPECT_EQ(reads > 0, c.outcome.kind != ConfirmOutcome::Error);
}

// Late is confirmed after five stale reads, within 100 ms. ZeroWithFailingReads shows that a
// target of 0 is confirmed at once even though every read fails, while 7 under the same failing
// reads is not confirmed. WriteFails returns the write's own code.
INSTANTIATE_TEST_SUITE_P(Cases, SetAndConfirm,
                         ::testing::Values(ConfirmCase{"AtOnce",
                                                       5600,
                                                       std::nullopt,
                                                       std::nullopt,
                                                       std::nullopt,
                                                       {ConfirmOutcome::Confirmed},
                                                       0ms},
                                           ConfirmCase{"Late",
                                                       5600,
                                                       std::optional<int>(5),
                                                       std::nullopt,
                                                       std::nullopt,
                                                       {ConfirmOutcome::Confirmed},
                                                       100ms},
                                           ConfirmCase{"Never",
                                                       5600,
                                                       std::optional<int>(),
                                                       std::nullopt,
                                                       std::nullopt,
                                                       {ConfirmOutcome::NotConfirmed},
                                                       2020ms},
                                           ConfirmCase{"WriteFails",
                                                       5600,
                                                       std::nullopt,
                                                       std::nullopt,
                                                       0x8D0B,
                                                       {ConfirmOutcome::Error, 0x8D0B},
                                                       0ms},
                                           ConfirmCase{"ZeroWithFailingReads",
                                                       0,
                                                       std::optional<int>(),
                                                       0x2,
                                                       std::nullopt,
                                                       {ConfirmOutcome::Confirmed},
                                                       0ms},
                                           ConfirmCase{"NonZeroWithFailingReads",
                                                       7,
                                                       std::nullopt,
                                                       0x2,
                                                       std::nullopt,
                                                       {ConfirmOutcome::NotConfirmed},
                                                       2020ms}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrane::camera::testing
