/*
 * Drives connect_camera against a scripted SDK in a ThreadHarness and checks the exact sequence of
 * SDK calls it makes. Connecting lists cameras, takes the first body, opens a session, sets the
 * save destination, registers handlers and reads the product name. A parameterised suite fails
 * each required step in turn and checks the reply text, the release of everything held, and
 * whether the shared camera_lost flag is set. Further tests cover retries while a body stays busy,
 * cleaning of the product name, restoring an ISO left raised through its recovery file, and a
 * failed SDK start.
 */
#include <gtest/gtest.h>

#include "camera/iso_recovery_file.hpp"
#include "camera/session_requests.hpp"
#include "harness.hpp"
#include "support/temp_folder.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// The calls that find and take the first body, ending with the release of the camera list.
const Names listed{"EdsGetCameraList", "EdsGetChildCount", "EdsGetChildAtIndex", "EdsRelease"};

// Appends more to a copy of first, so expected sequences can be built up step by step.
Names then(Names first, const Names& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// name becomes the test suffix, call is the SDK function scripted to fail with code, calls is the
// full expected call sequence, and lost_after says whether camera_lost ends up set.
struct StepFailure {
  const char* name;
  const char* call;
  SdkError code;
  std::string message;
  Names calls;
  bool lost_after;
};

class ConnectStepFails : public ::testing::TestWithParam<StepFailure> {};

TEST_P(ConnectStepFails, RepliesItsMessageAndReleasesWhatItHeld) {
  const StepFailure& c = GetParam();
  ThreadHarness h;
  // A single entry in the script makes only the first call to that function fail.
  h.sdk->script(c.call, {c.code});

  const auto reply = connect_camera(h.thread);

  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), c.message);
  EXPECT_EQ(h.sdk->call_names(), c.calls);
  // Zero live references and no bad releases mean each object taken was released exactly once.
  EXPECT_EQ(h.sdk->live_refs(), 0);
  EXPECT_EQ(h.sdk->bad_releases(), 0);
  EXPECT_FALSE(h.thread.session);
  EXPECT_EQ(h.stores.camera_lost.load(), c.lost_after);
  // Clearing the script checks that a failure leaves nothing behind that blocks a retry.
  h.sdk->script(c.call, {});
  EXPECT_TRUE(connect_camera(h.thread)) << "the next Connect starts over";
}

const Names open_session = then(listed, {"EdsOpenSession"});
const Names save_to = then(open_session, {"EdsSetPropertyData"});
// Setting the capacity and the object handler follow the save destination.
const Names handler = then(save_to, {"EdsSetCapacity", "EdsSetObjectEventHandler"});

// Failures before the session opens release only the list or the body, while failures after it
// close the session before releasing; only the cases marked true set the lost flag.
INSTANTIATE_TEST_SUITE_P(
    EachStep, ConnectStepFails,
    ::testing::Values(
        StepFailure{"CameraList",
                    "EdsGetCameraList",
                    0x2,
                    "Listing cameras failed (SDK error 0x00000002).",
                    {"EdsGetCameraList"},
                    false},
        StepFailure{"CameraListUnplugged",
                    "EdsGetCameraList",
                    0xC1,
                    "Lost communication with the camera. Reconnect and try again.",
                    {"EdsGetCameraList"},
                    true},
        StepFailure{"ChildCount",
                    "EdsGetChildCount",
                    0x80,
                    no_camera_found_text,
                    {"EdsGetCameraList", "EdsGetChildCount", "EdsRelease"},
                    false},
        StepFailure{"FirstBody", "EdsGetChildAtIndex", 0x2,
                    "Opening the camera failed (SDK error 0x00000002).", listed, false},
        StepFailure{"OpenSession", "EdsOpenSession", 0x201E,
                    "The camera is in use by another program. Close EOS Utility (including its "
                    "tray icon) and try again \u2014 only one application can hold a camera "
                    "session.",
                    then(open_session, {"EdsRelease"}), false},
        StepFailure{"SaveDestination", "EdsSetPropertyData", 0x2,
                    "Setting the save destination failed (SDK error 0x00000002).",
                    then(save_to, {"EdsCloseSession", "EdsRelease"}), false},
        StepFailure{"SaveDestinationUnplugged", "EdsSetPropertyData", 0x2003,
                    "The camera was disconnected. Reconnect the USB cable.",
                    then(save_to, {"EdsCloseSession", "EdsRelease"}), true},
        StepFailure{"ObjectHandler", "EdsSetObjectEventHandler", 0x7,
                    "This camera does not support that operation.",
                    then(handler, {"EdsCloseSession", "EdsRelease"}), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Connect, OpensTheSessionInOrderAndClearsTheLostMark) {
  ThreadHarness h;
  h.stores.camera_lost = true;

  const auto reply = connect_camera(h.thread);

  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->connected);
  EXPECT_EQ(reply->model, "Canon EOS R6");
  EXPECT_EQ(reply->message, "");
  EXPECT_TRUE(reply->supported);
  EXPECT_EQ(h.sdk->call_names(),
            then(handler, {"EdsSetCameraStateEventHandler", "EdsGetPropertyData"}));
  // Body 0's save-destination property is left holding 2.
  EXPECT_EQ(h.sdk->value(0, property::save_to), 2u);
  EXPECT_FALSE(h.stores.camera_lost);
  // Only the body reference stays live, held by the session.
  EXPECT_EQ(h.sdk->live_refs(), 1) << "the session holds the body";
}

TEST(Connect, WhileConnectedAnswersWithoutTouchingTheBody) {
  ThreadHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  const auto before = h.sdk->calls().size();

  // A second connect answers from the open session with no further SDK calls.
  const auto reply = connect_camera(h.thread);

  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->model, "Canon EOS R6");
  EXPECT_EQ(h.sdk->calls().size(), before);
}

TEST(Connect, IgnoresCapacityStateHandlerAndNameFailures) {
  ThreadHarness h;
  h.sdk->script("EdsSetCapacity", {0x2});
  h.sdk->script("EdsSetCameraStateEventHandler", {0x2});
  // Only the product-name read is scripted to fail, so other property reads are unaffected.
  h.sdk->script("EdsGetPropertyData", {0x61}, {}, property::product_name);

  const auto reply = connect_camera(h.thread);

  ASSERT_TRUE(reply);
  // A name that cannot be read gives the fallback model text.
  EXPECT_EQ(reply->model, "Canon camera");
  EXPECT_FALSE(h.stores.camera_lost) << "the name read never reports its code";
}

TEST(Connect, OpensTheFirstOfTwoBodies) {
  ThreadHarness h("First body");
  h.sdk->add_body(named_body("Second body"));
  EXPECT_EQ(connect_camera(h.thread)->model, "First body");
}

TEST(Connect, EmptyOrNegativeCountFindsNoCamera) {
  for (const std::int32_t count : {0, -3}) {
    ThreadHarness h;
    // A count of zero or below is treated as no camera, and the list is still released.
    h.sdk->set_child_count(count);
    EXPECT_EQ(connect_camera(h.thread).error(), no_camera_found_text);
    EXPECT_EQ(h.sdk->live_refs(), 0);
  }
}

TEST(Connect, CountAboveTheBodiesListedStillOpensTheFirst) {
  ThreadHarness h;
  // Only the first body is asked for, so an inflated count does not matter.
  h.sdk->set_child_count(100000);
  EXPECT_TRUE(connect_camera(h.thread));
}

TEST(Connect, WaitsOutABusyBodyForFourSeconds) {
  ThreadHarness h;
  // Three scripted failures of two different codes are all retried before the fourth attempt
  // succeeds, costing 300ms on the harness clock.
  h.sdk->script("EdsOpenSession", {0x81, 0x81, 0x2019});
  const TimePoint start = h.clock.now();
  EXPECT_TRUE(connect_camera(h.thread));
  EXPECT_EQ(h.clock.now() - start, 300ms);
  EXPECT_EQ(h.sdk->count("EdsOpenSession"), 4);
}

TEST(Connect, GivesUpOnABodyBusyForLongerThanFourSeconds) {
  ThreadHarness h;
  // With an empty list and a repeating code every attempt fails, so only the time limit ends the
  // retries.
  h.sdk->script("EdsOpenSession", {}, 0x81);
  const auto reply = connect_camera(h.thread);
  ASSERT_FALSE(reply);
  // The reply joins the step name with the shared busy tail text.
  EXPECT_EQ(reply.error(), std::string("Opening a camera session") + busy_tail);
  EXPECT_EQ(h.sdk->live_refs(), 0);
}

struct NameCase {
  const char* name;
  std::string bytes;
  std::string model;
};

class ProductName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProductName, BecomesTheModel) {
  // The harness body reports these bytes as its product name.
  ThreadHarness h(GetParam().bytes);
  const auto reply = connect_camera(h.thread);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->model, GetParam().model);
  // The cleaned name is also what the session keeps.
  EXPECT_EQ(reply->model, h.thread.session->model);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProductName,
    ::testing::Values(NameCase{"Plain", "Canon EOS 90D", "Canon EOS 90D"},
                      NameCase{"Empty", "", "Canon camera"},
                      NameCase{"Blank", " \t\r\n ", "Canon camera"},
                      NameCase{"UnicodeSpace", "\xC2\xA0\xE3\x80\x80 EOS R\xE2\x80\xAF", "EOS R"},
                      NameCase{"StopsAtNul", std::string("EOS R5\0junk", 11), "EOS R5"},
                      NameCase{"InvalidUtf8", "EOS\xFFR\xE2\x82", "EOS\uFFFDR\uFFFD"},
                      NameCase{"Overlong",
                               "A\xC0\xAF"
                               "B",
                               "A\uFFFD\uFFFDB"},
                      NameCase{"Surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
                      NameCase{"OnlyReplacement", "\xFF", "\uFFFD"},
                      NameCase{"NoNulIn256", std::string(256, 'A'), std::string(256, 'A')},
                      NameCase{"LongerThanTheField", std::string(300, 'B'), std::string(256, 'B')}),
    [](const auto& info) { return std::string(info.param.name); });

// A body left on a raised ISO by an earlier run, with its recovery file.
struct RaisedIsoHarness : ThreadHarness {
  RaisedIsoHarness() {
    // Points the recovery file at a temporary Documents folder.
    folders.documents = documents.path;
    // Records ISO 88 for the same model the harness body reports, so connect treats the file as
    // its own.
    write_iso_recovery_file(folders, "Canon EOS R6", 88);
  }
  bool file_kept() const { return std::filesystem::exists(*iso_recovery_path(folders)); }
  kestrane::testing::TempFolder documents;
};

TEST(Connect, PutsBackAnIsoAnEarlierRunLeftRaised) {
  RaisedIsoHarness h;
  ASSERT_TRUE(connect_camera(h.thread));
  // The restore writes 88 back, clears saved_iso and deletes the file.
  EXPECT_EQ(h.sdk->value(0, property::iso), 88u);
  EXPECT_FALSE(h.thread.session->saved_iso);
  EXPECT_FALSE(h.file_kept());
}

TEST(Connect, AFailedIsoRestoreStillConnectsAndKeepsTheSavedIso) {
  RaisedIsoHarness h;
  // Every ISO write now fails while other property writes still succeed.
  h.sdk->script("EdsSetPropertyData", {}, 0x2, property::iso);

  ASSERT_TRUE(connect_camera(h.thread));
  EXPECT_EQ(h.thread.session->saved_iso, 88u);
  EXPECT_TRUE(h.file_kept());

  // Lets ISO writes succeed again before closing.
  h.sdk->script("EdsSetPropertyData", {}, {}, property::iso);
  close_camera_session(h.thread);
  EXPECT_EQ(h.sdk->value(0, property::iso), 88u) << "closing tries the restore again";
  EXPECT_FALSE(h.file_kept());
}

TEST(Connect, LeavesAnotherModelsRecoveryFileAlone) {
  RaisedIsoHarness h;
  // Rewrites the file for a model other than the connected body, so no restore is tried.
  write_iso_recovery_file(h.folders, "Canon EOS R5", 88);
  ASSERT_TRUE(connect_camera(h.thread));
  EXPECT_FALSE(h.thread.session->saved_iso);
  // No ISO value was ever written to the body.
  EXPECT_FALSE(h.sdk->value(0, property::iso));
  EXPECT_TRUE(h.file_kept());
}

TEST(Connect, AfterTheSdkFailedToStartRepliesTheStartErrorAlone) {
  ThreadHarness h;
  // Stands for an SDK start that failed earlier on this thread.
  h.thread.sdk_start_error = "Starting the Canon SDK failed (SDK error 0x00000002).";
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(connect_camera(h.thread).error(), *h.thread.sdk_start_error);
  }
  // The stored error is answered on each attempt without any SDK call.
  EXPECT_TRUE(h.sdk->calls().empty());
}

}  // namespace
}  // namespace kestrane::camera::testing
