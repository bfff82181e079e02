/*
 * Runs the camera thread's own functions directly on the test thread over a ThreadHarness with a
 * fake SDK, with no service thread between. Each request handler, status probe, session close and
 * loop turn is then judged by the exact SDK calls it makes, the references it leaves and what it
 * changes in the stores and session state.
 */
#include <gtest/gtest.h>

#include "camera/request_handler.hpp"
#include "camera/session_requests.hpp"
#include "camera/worker.hpp"
#include "harness.hpp"

namespace kestrane::camera::testing {
namespace {

using Names = std::vector<std::string>;

// Names of the calls made from index start on. Event pumps are dropped so the expected lists do
// not depend on how often the loop pumped.
Names calls_since(const FakeSdk& sdk, std::size_t start) {
  Names names;
  const auto all = sdk.calls();
  for (std::size_t at = start; at < all.size(); ++at) {
    if (all[at].name != "EdsGetEvent") names.push_back(all[at].name);
  }
  return names;
}

// True if any call recorded since the test began wrote either live-view property.
bool wrote_live_view(const FakeSdk& sdk) {
  return std::ranges::any_of(sdk.calls(), [](const Call& call) {
    return call.name == "EdsSetPropertyData" &&
           (call.property == property::evf_output_device || call.property == property::evf_mode);
  });
}

struct ProbeCase {
  SdkError code;
  bool stays_connected;
};

class StatusProbe : public ::testing::TestWithParam<ProbeCase> {};

// The status probe reads the product name, and the scripted code decides the outcome. With live
// view on and a frame stored, a closing code must drop the session, the body ref and the frame
// without writing live view back. Any other code keeps all three.
TEST_P(StatusProbe, ClosesTheSessionOnlyOnADisconnectCode) {
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  h.thread.session->live_view = true;
  h.stores.latest_live_frame.replace(Bytes(4));
  h.sdk->script("EdsGetPropertyData", {GetParam().code}, {}, property::product_name);

  const CameraStatus status = camera_status(h.thread);

  EXPECT_EQ(status.connected, GetParam().stays_connected);
  EXPECT_EQ(status.model, GetParam().stays_connected ? "Canon EOS R6" : "");
  EXPECT_EQ(status.message, "");
  EXPECT_TRUE(status.supported);
  EXPECT_FALSE(h.stores.camera_lost) << "the probe never marks the body lost";
  EXPECT_FALSE(wrote_live_view(*h.sdk)) << "no live-view writes to a pulled body";
  EXPECT_EQ(h.sdk->live_refs(), GetParam().stays_connected ? 1 : 0);
  EXPECT_EQ(h.stores.latest_live_frame.copy().has_value(), GetParam().stays_connected);
}

// 0, 0x81, 0x2019 and 0x2 keep the session; 0x61, 0x80, 0x82, 0xC1 and 0x2003 close it.
INSTANTIATE_TEST_SUITE_P(Codes, StatusProbe,
                         ::testing::Values(ProbeCase{0, true}, ProbeCase{0x81, true},
                                           ProbeCase{0x2019, true}, ProbeCase{0x2, true},
                                           ProbeCase{0x61, false}, ProbeCase{0x80, false},
                                           ProbeCase{0x82, false}, ProbeCase{0xC1, false},
                                           ProbeCase{0x2003, false}));

TEST(Status, WithoutSessionAndAfterAFailedStart) {
  ThreadHarness h;
  const CameraStatus idle = camera_status(h.thread);
  EXPECT_FALSE(idle.connected);
  EXPECT_EQ(idle.message, "");

  // A failed SDK start becomes the status message, while supported stays true.
  h.thread.sdk_start_error = "Starting the Canon SDK failed (SDK error 0x00000002).";
  const CameraStatus failed = camera_status(h.thread);
  EXPECT_FALSE(failed.connected);
  EXPECT_EQ(failed.model, "");
  EXPECT_EQ(failed.message, *h.thread.sdk_start_error);
  EXPECT_TRUE(failed.supported);
}

// With live view running, the output device goes back to 1 and the mode to 0 before the session
// closes and the body is released.
TEST(CloseSession, HandsTheScreenBackBeforeClosingWhenLiveViewRuns) {
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  h.thread.session->live_view = true;
  const auto start = h.sdk->calls().size();

  close_camera_session(h.thread);

  EXPECT_EQ(calls_since(*h.sdk, start),
            (Names{"EdsSetPropertyData", "EdsSetPropertyData", "EdsCloseSession", "EdsRelease"}));
  EXPECT_EQ(h.sdk->value(0, property::evf_output_device), 1u);
  EXPECT_EQ(h.sdk->value(0, property::evf_mode), 0u);
  EXPECT_EQ(h.sdk->live_refs(), 0);
}

// Disconnect with no session still replies success and clears the live frame, making no SDK call
// at all.
TEST(Disconnect, WithoutSessionSucceedsAndEmptiesTheLiveFrame) {
  ThreadHarness h;
  h.stores.latest_live_frame.replace(Bytes(4));
  auto [sender, receiver] = make_reply_channel<Done>();

  handle_camera_request(request::Disconnect{std::move(sender)}, h.thread);

  const auto reply = receiver.wait(h.clock, std::nullopt);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(*reply);
  EXPECT_FALSE(h.stores.latest_live_frame.copy());
  EXPECT_TRUE(h.sdk->calls().empty());
}

// A shutdown state event makes a single loop turn close the session.
TEST(LoopTurn, ALostBodyClosesTheSessionWithoutLiveViewWrites) {
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  h.thread.session->live_view = true;
  h.sdk->queue_state_event(state_event_shutdown);

  between_requests(h.thread);

  EXPECT_FALSE(h.thread.session);
  EXPECT_FALSE(h.stores.camera_lost) << "the turn takes the mark back";
  EXPECT_FALSE(wrote_live_view(*h.sdk));
  EXPECT_EQ(h.sdk->count("EdsCloseSession"), 1);
  EXPECT_EQ(h.sdk->live_refs(), 0);
}

TEST(LoopTurn, OtherStateEventsKeepTheSession) {
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  h.sdk->queue_state_event(0x302);
  between_requests(h.thread);
  EXPECT_TRUE(h.thread.session);
}

// Two transfer requests around one other object give two cancels and three releases, one release
// for each object, leaving only the body.
TEST(LoopTurn, CancelsAndReleasesTransfersAndReleasesOtherObjects) {
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  h.sdk->queue_object_event(object_event_transfer_request);
  h.sdk->queue_object_event(0x204);
  h.sdk->queue_object_event(object_event_transfer_request);
  const auto start = h.sdk->calls().size();

  between_requests(h.thread);

  EXPECT_EQ(calls_since(*h.sdk, start), (Names{"EdsRelease", "EdsDownloadCancel", "EdsRelease",
                                               "EdsDownloadCancel", "EdsRelease"}));
  EXPECT_EQ(h.sdk->live_refs(), 1) << "only the body is still held";
  EXPECT_EQ(h.sdk->bad_releases(), 0);
}

TEST(LoopTurn, AFailingEventPumpIsHarmless) {
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  // Every pump fails with 0x2; three turns later the session is still up.
  h.sdk->script("EdsGetEvent", {}, 0x2);
  for (int turn = 0; turn < 3; ++turn) between_requests(h.thread);
  EXPECT_TRUE(camera_status(h.thread).connected);
}

// A turn with live view on fetches one frame through a memory stream and an image ref.
TEST(LoopTurn, WithLiveViewOnFetchesAFrameAndReleasesImageBeforeStream) {
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  h.thread.session->live_view = true;
  const auto start = h.sdk->calls().size();

  between_requests(h.thread);

  EXPECT_EQ(calls_since(*h.sdk, start), (Names{"EdsCreateMemoryStream", "EdsCreateEvfImageRef",
                                               "EdsDownloadEvfImage", "EdsRelease", "EdsRelease"}));
  const auto calls = h.sdk->calls();
  // The test takes the larger ref to be the image, which is made after the stream. A
  // second-to-last release carrying it means the image went first.
  EXPECT_GT(calls[calls.size() - 2].ref, calls.back().ref) << "image first, then stream";
  EXPECT_EQ(h.sdk->live_refs(), 1);
}

// With no session, a white balance mode request replies with the no-camera text.
TEST(Requests, WhiteBalanceModeWithoutACameraRepliesNoCameraConnected) {
  ThreadHarness h;
  auto [sender, receiver] = make_reply_channel<Result<std::string>>();
  handle_camera_request(request::GetWhiteBalanceMode{std::move(sender)}, h.thread);
  EXPECT_EQ(receiver.wait(h.clock, std::nullopt)->error(), no_camera_connected_text);
}

}  // namespace
}  // namespace kestrane::camera::testing
