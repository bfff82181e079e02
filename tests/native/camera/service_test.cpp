/*
 * Drives the camera service through its own thread against the fake SDK and fake clock, with
 * callers on std::async threads so several can block at once. The fake clock decides when reply
 * deadlines run out. Holding an SDK call freezes the camera thread inside it while other requests
 * queue behind. The tests check the deadline for each request kind, that a request whose caller
 * gave up still runs, that a thread that ends fails its waiters at once, and the loop's pump
 * cadence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "camera/sdk_messages.hpp"
#include "service_harness.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;

// Finds a thread named "edsdk" by reading each task's comm file under /proc/self/task, so this
// only works on Linux.
bool edsdk_thread_exists() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "edsdk") return true;
  }
  return false;
}

// What a caller gets once its deadline ran out: not connected, no model, the not-responding text,
// and still supported.
bool is_not_responding(const CameraStatus& status) {
  return !status.connected && status.model.empty() && status.message == not_responding_text &&
         status.supported;
}

// Eight callers race to make the first request; the SDK must start exactly once, on a thread named
// "edsdk".
TEST(CameraService, ConcurrentFirstCommandsStartOneNamedThread) {
  ServiceHarness h;
  std::vector<std::future<CameraStatus>> statuses;
  for (int i = 0; i < 8; ++i) statuses.push_back(h.later([&] { return h.service->status(); }));
  for (auto& status : statuses) EXPECT_FALSE(status.get().connected);
  EXPECT_EQ(h.sdk->count("EdsInitializeSDK"), 1);
  EXPECT_TRUE(edsdk_thread_exists());
}

TEST(CameraService, ConnectsAndReportsStatus) {
  ServiceHarness h;
  const auto connected = h.service->connect();
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->model, "Canon EOS R6");
  EXPECT_TRUE(h.service->status().connected);
  EXPECT_TRUE(h.service->disconnect());
  EXPECT_FALSE(h.service->status().connected);
  // Disconnecting drops every SDK reference, and no release happened off the camera thread.
  EXPECT_EQ(h.sdk->live_refs(), 0);
  EXPECT_EQ(h.sdk->foreign_thread_releases(), 0);
}

// The thread is frozen in the property read of the first status call. Status gets 5 s: at 4999 ms
// it is pending, and one more ms fails it along with the queued status. Disconnect needs more than
// 5 s and at most 15 s.
TEST(CameraService, DeadlinesRunOutWhileTheThreadIsHeldAndTheRequestsRunLater) {
  ServiceHarness h;
  ASSERT_TRUE(h.service->connect());
  h.sdk->hold("EdsGetPropertyData");
  auto first_status = h.later([&] { return h.service->status(); });
  ASSERT_TRUE(h.sdk->await_held());
  auto queued_status = h.later([&] { return h.service->status(); });
  auto queued_disconnect = h.later([&] { return h.service->disconnect(); });
  // One clock waiter for each pending caller.
  ASSERT_TRUE(h.clock->await_waiters(3));

  h.clock->advance(4999ms);
  EXPECT_FALSE(ready(first_status));
  h.clock->advance(1ms);
  EXPECT_TRUE(is_not_responding(first_status.get()));
  EXPECT_TRUE(is_not_responding(queued_status.get()));
  EXPECT_FALSE(ready(queued_disconnect));
  h.clock->advance(10s);
  EXPECT_EQ(queued_disconnect.get().error(), no_response_text);

  // Once freed, the thread still runs the queued Disconnect, although its caller already gave up.
  h.sdk->release_hold();
  EXPECT_FALSE(h.service->status().connected) << "the timed-out Disconnect still ran";
}

// Connect's deadline is 30 s: pending at 29 s, failed at 30 s. The session it was opening still
// comes up once the held call returns.
TEST(CameraService, ATimedOutConnectStillOpensTheSession) {
  ServiceHarness h;
  h.sdk->hold("EdsGetCameraList");
  auto connect = h.later([&] { return h.service->connect(); });
  ASSERT_TRUE(h.sdk->await_held());
  ASSERT_TRUE(h.clock->await_waiters(1));
  h.clock->advance(29s);
  EXPECT_FALSE(ready(connect));
  h.clock->advance(1s);
  EXPECT_EQ(connect.get().error(), no_response_text);

  h.sdk->release_hold();
  const CameraStatus status = h.service->status();
  EXPECT_TRUE(status.connected);
  EXPECT_EQ(status.model, "Canon EOS R6");
}

// trigger_wait(1500) is the 1500 ms delay plus 30 s, so 31500 ms: 31499 ms leaves it pending and
// the next ms fails it. The held connect keeps the trigger queued.
TEST(CameraService, TriggerWaitsItsDelayPlusThirtySeconds) {
  ServiceHarness h;
  h.sdk->hold("EdsGetCameraList");
  auto connect = h.later([&] { return h.service->connect(); });
  ASSERT_TRUE(h.sdk->await_held());
  auto trigger = h.later([&] {
    return h.service->ask_result<CaptureResult>(
        [](ReplySender<Result<CaptureResult>> reply) {
          return request::Trigger{1500, std::move(reply)};
        },
        trigger_wait(1500));
  });
  ASSERT_TRUE(h.clock->await_waiters(2));
  h.clock->advance(31499ms);
  EXPECT_FALSE(ready(trigger));
  h.clock->advance(1ms);
  EXPECT_EQ(trigger.get().error(), no_response_text);
}

// Freeing the held call lets connect reach EdsOpenSession, which throws and ends the thread. Both
// waiters must fail while the clock stands still. Later requests get thread_stopped_text at once.
TEST(CameraService, AThreadThatEndsFailsItsWaitersAtOnceAndLaterSends) {
  ServiceHarness h;
  h.sdk->hold("EdsGetCameraList");
  h.sdk->throw_on("EdsOpenSession");
  auto connect = h.later([&] { return h.service->connect(); });
  ASSERT_TRUE(h.sdk->await_held());
  auto queued = h.later([&] { return h.service->disconnect(); });
  ASSERT_TRUE(h.clock->await_waiters(2));
  const TimePoint before = h.clock->now();

  h.sdk->release_hold();

  EXPECT_EQ(connect.get().error(), no_response_text);
  EXPECT_EQ(queued.get().error(), no_response_text);
  EXPECT_EQ(h.clock->now(), before) << "nobody waited out a deadline";
  EXPECT_EQ(h.service->connect().error(), thread_stopped_text);
  EXPECT_TRUE(is_not_responding(h.service->status()));
}

// The SDK start fails with 0x2, which the text shows as eight hex digits. The error repeats on
// every connect and shows in status. Disconnect still succeeds, and 2 s of clock, past the 500 ms
// idle wait, brings no pump and no camera listing.
TEST(CameraService, AFailedSdkStartIsReportedForEverAndNothingIsPumped) {
  ServiceHarness h;
  h.sdk->script("EdsInitializeSDK", {0x2});
  const std::string start_error = "Starting the Canon SDK failed (SDK error 0x00000002).";
  EXPECT_EQ(h.service->connect().error(), start_error);
  EXPECT_EQ(h.service->connect().error(), start_error);
  const CameraStatus status = h.service->status();
  EXPECT_FALSE(status.connected);
  EXPECT_EQ(status.message, start_error);
  h.clock->advance(2s);
  EXPECT_TRUE(h.service->disconnect());
  EXPECT_EQ(h.sdk->count("EdsGetEvent"), 0);
  EXPECT_EQ(h.sdk->count("EdsGetCameraList"), 0);
}

// The shutdown event is pumped on the next 20 ms turn. The test then polls real time, up to about
// 2 s, for the session close.
TEST(CameraService, TheLoopClosesTheSessionOfABodyThatShutDown) {
  ServiceHarness h;
  ASSERT_TRUE(h.service->connect());
  h.sdk->queue_state_event(state_event_shutdown);
  h.clock->advance(20ms);
  for (int tries = 0; tries < 2000 && h.sdk->count("EdsCloseSession") == 0; ++tries) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(h.service->status().connected);
  EXPECT_EQ(h.sdk->live_refs(), 0);
}

// Sleeps in 1 ms steps, at most 2000 times, until the pump count passes more_than. It returns the
// count so the caller can check that exactly one pump ran.
int pumps_after_real_wait(const FakeSdk& sdk, int more_than) {
  for (int tries = 0; tries < 2000 && sdk.count("EdsGetEvent") <= more_than; ++tries) {
    std::this_thread::sleep_for(1ms);
  }
  return sdk.count("EdsGetEvent");
}

// One loop wait: 20 ms with a session, 500 ms without.
struct CadenceCase {
  const char* name;
  bool connected;
  Duration wait;
};

class LoopCadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(LoopCadence, PumpsEventsOnceEachWait) {
  ServiceHarness h;
  if (GetParam().connected) {
    ASSERT_TRUE(h.service->connect());
  } else {
    // A status call only starts the thread and opens no session.
    h.service->status();
  }
  ASSERT_TRUE(h.clock->await_waiters(1)) << "the thread is back in its wait";
  const int pumps = h.sdk->count("EdsGetEvent");

  // One ms short of the wait, plus 30 ms of real time, must bring no pump; the last ms must bring
  // exactly one.
  h.clock->advance(GetParam().wait - 1ms);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(h.sdk->count("EdsGetEvent"), pumps);
  h.clock->advance(1ms);
  EXPECT_EQ(pumps_after_real_wait(*h.sdk, pumps), pumps + 1);
}

INSTANTIATE_TEST_SUITE_P(Waits, LoopCadence,
                         ::testing::Values(CadenceCase{"WithSession", true, 20ms},
                                           CadenceCase{"WithoutSession", false, 500ms}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every session open fails with 0x81 here, so a connect can only report busy or a timeout. Each of
// the 60 mixed requests must get a reply, and at least one busy error must come through.
TEST(CameraService, AFloodOfCommandsGetsEveryReplyAndTheThreadKeepsServing) {
  ServiceHarness h;
  h.sdk->script("EdsOpenSession", {}, 0x81);
  std::vector<std::future<std::string>> outcomes;
  for (int i = 0; i < 60; ++i) {
    outcomes.push_back(h.later([&h, i]() -> std::string {
      switch (i % 3) {
        case 0: {
          const auto reply = h.service->connect();
          return reply ? "connected" : reply.error();
        }
        case 1: {
          const auto reply = h.service->disconnect();
          return reply ? "disconnected" : reply.error();
        }
        default:
          return h.service->status().message;
      }
    }));
  }
  int busy = 0;
  for (auto& outcome : outcomes) {
    const std::string text = outcome.get();
    EXPECT_TRUE(text.empty() || text == not_responding_text || text == no_response_text ||
                text == "disconnected" ||
                text.starts_with("Opening a camera session: the camera is busy"))
        << text;
    busy += text.starts_with("Opening a camera session");
  }
  EXPECT_GT(busy, 0);
  // With the script cleared, the same thread must still connect and disconnect cleanly.
  h.sdk->script("EdsOpenSession", {});
  EXPECT_TRUE(h.service->connect());
  EXPECT_TRUE(h.service->status().connected);
  EXPECT_TRUE(h.service->disconnect());
  EXPECT_EQ(h.sdk->live_refs(), 0);
  EXPECT_EQ(h.sdk->bad_releases(), 0);
}

}  // namespace
}  // namespace kestrane::camera::testing
