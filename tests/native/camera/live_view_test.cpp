/*
 * Tests live view over the fake SDK. Turning it on writes the live-view mode, then sends output to
 * the computer, and can raise ISO while keeping the old value in the session and in a recovery
 * file. Turning it off puts ISO back first, hands the screen back, clears the mode and empties the
 * stored frame. LiveHarness connects a body and remembers where the call log stood, so writes()
 * sees only property writes made after Connect. Other tests drive the frame loop through
 * between_requests and check reference releases, and they pin the recovery file's text rules and
 * location.
 */
#include "camera/live_view.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "camera/iso_recovery_file.hpp"
#include "camera/session_requests.hpp"
#include "camera/worker.hpp"
#include "harness.hpp"
#include "support/temp_folder.hpp"

namespace kestrane::camera::testing {
namespace {

using Writes = std::vector<std::pair<PropertyId, std::uint32_t>>;

// ISO codes a body offers, with Auto (0) first; the boost cases raise 72 to 112 and 112 to 120,
// and 120 acts as the ceiling.
const std::vector<std::int32_t> iso_list{0, 72, 80, 88, 96, 104, 112, 120, 128, 136, 160};

// A body showing `iso` with live view off and output on the body (1), and `isos` as its ISO
// description.
FakeBody live_body(std::uint32_t iso, std::vector<std::int32_t> isos = iso_list) {
  FakeBody body = named_body("Canon EOS R6");
  body.values = {{property::iso, iso}, {property::evf_mode, 0}, {property::evf_output_device, 1}};
  body.choices[property::iso] = std::move(isos);
  return body;
}

Bytes frame(std::initializer_list<int> values) {
  Bytes bytes;
  for (const int value : values) bytes.push_back(std::byte(value));
  return bytes;
}

struct LiveHarness : ThreadHarness {
  explicit LiveHarness(FakeBody body = live_body(72)) : ThreadHarness(std::move(body)) {
    // Points documents at a temporary folder so the recovery-file checks read a real file.
    folders.documents = documents.path;
    EXPECT_TRUE(connect_camera(thread));
    // `start` is taken after Connect, so later checks skip every call Connect made.
    start = sdk->calls().size();
  }

  CameraSession& session() { return *thread.session; }
  Done live_view(bool enabled, bool brighten) {
    return live_view_request(thread, enabled, brighten);
  }
  // The property writes since Connect, in order.
  Writes writes() const {
    Writes found;
    const auto all = sdk->calls();
    // Scans only from `start` and keeps each write's property and 4-byte value, so reads and event
    // pumps drop out.
    for (std::size_t at = start; at < all.size(); ++at) {
      if (all[at].name == "EdsSetPropertyData") found.emplace_back(all[at].property, all[at].value);
    }
    return found;
  }
  std::optional<std::string> recovery_file() const {
    // Dereferences the path directly, so a documents folder must be set; a missing file gives
    // nullopt.
    std::ifstream file(*iso_recovery_path(folders));
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  kestrane::testing::TempFolder documents;
  std::size_t start = 0;
};

// Expected writes: mode 1 starts live view, output device 2 sends it to the computer, output
// device 1 hands it back to the body, and mode 0 ends it.
const std::pair<PropertyId, std::uint32_t> mode_on{property::evf_mode, 1};
const std::pair<PropertyId, std::uint32_t> mode_off{property::evf_mode, 0};
const std::pair<PropertyId, std::uint32_t> to_computer{property::evf_output_device, 2};
const std::pair<PropertyId, std::uint32_t> to_body{property::evf_output_device, 1};

TEST(LiveView, WithoutASessionAnswersNoCamera) {
  ThreadHarness h;
  EXPECT_EQ(live_view_request(h.thread, true, false).error(), "No camera connected.");
}

TEST(LiveView, OnSendsLiveViewToTheComputer) {
  LiveHarness h;
  ASSERT_TRUE(h.live_view(true, false));
  // Without brighten only the two live-view writes happen, and no ISO is saved.
  EXPECT_EQ(h.writes(), (Writes{mode_on, to_computer}));
  EXPECT_TRUE(h.session().live_view);
  EXPECT_FALSE(h.session().saved_iso);
}

TEST(LiveView, OnFailuresNameTheirStep) {
  LiveHarness h;
  // The mode write fails once; the second request gets past it and then fails on the output-device
  // write, which shows that the mode is written first.
  h.sdk->script("EdsSetPropertyData", {0x2}, {}, property::evf_mode);
  EXPECT_EQ(h.live_view(true, true).error(), "Enabling live view failed (SDK error 0x00000002).");
  h.sdk->script("EdsSetPropertyData", {0x2}, {}, property::evf_output_device);
  EXPECT_EQ(h.live_view(true, true).error(), "Switching live view failed (SDK error 0x00000002).");
  EXPECT_FALSE(h.session().live_view);
  // Brighten was asked both times, yet ISO stays 72, because the raise comes only after both
  // live-view writes succeed.
  EXPECT_EQ(h.sdk->value(0, property::evf_mode), 1u) << "the mode written is not undone";
  EXPECT_EQ(h.sdk->value(0, property::iso), 72u);
}

struct BoostCase {
  const char* name;
  std::uint32_t iso;
  std::vector<std::int32_t> offered;
  std::optional<std::uint32_t> raised_to;
};

class IsoBoost : public ::testing::TestWithParam<BoostCase> {};

// The cases imply the target is the highest offered code that is at most 40 above the current one
// and at most 120. Auto (0), a code already at or above 120, and a code so large that adding 40
// would wrap all leave ISO alone.
TEST_P(IsoBoost, RaisesToTheHighestOfferedIsoWithinFiveStopsAndIso6400) {
  const BoostCase& c = GetParam();
  LiveHarness h(live_body(c.iso, c.offered));

  ASSERT_TRUE(h.live_view(true, true));

  EXPECT_TRUE(h.session().live_view);
  EXPECT_EQ(h.sdk->value(0, property::iso), c.raised_to.value_or(c.iso));
  if (c.raised_to) {
    EXPECT_EQ(h.session().saved_iso, c.iso);
    // The recovery file holds the body name on one line and the original ISO code on the next.
    EXPECT_EQ(h.recovery_file(), "Canon EOS R6\n" + std::to_string(c.iso) + "\n");
  } else {
    EXPECT_FALSE(h.session().saved_iso);
    EXPECT_FALSE(h.recovery_file());
  }
}

// BodyOrderDoesNotMatter: from 72 the ceiling is 112, so among 160, 96, 104, 0 and 72 the pick is
// 104. NothingOfferedAbove: from 104 no offered code is higher. NoDescription: an empty list
// raises nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, IsoBoost,
    ::testing::Values(BoostCase{"Iso100To3200", 72, iso_list, 112},
                      BoostCase{"Iso3200To6400", 112, iso_list, 120},
                      BoostCase{"Iso6400StaysPut", 120, iso_list, std::nullopt},
                      BoostCase{"AutoStaysPut", 0, iso_list, std::nullopt},
                      BoostCase{"AboveIso6400StaysPut", 136, iso_list, std::nullopt},
                      BoostCase{"BodyOrderDoesNotMatter", 72, {160, 96, 104, 0, 72}, 104},
                      BoostCase{"NothingOfferedAbove", 104, {0, 72, 104}, std::nullopt},
                      BoostCase{"NoDescription", 72, {}, std::nullopt},
                      BoostCase{"HugeCodeDoesNotWrap", 0xFFFFFFF0, iso_list, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsoBoost, AnUnreadableIsoIsNotRaised) {
  LiveHarness h;
  // No scripted codes, then 0x2 for ever, so every ISO read fails; live view still starts but no
  // ISO write follows.
  h.sdk->script("EdsGetPropertyData", {}, 0x2, property::iso);
  ASSERT_TRUE(h.live_view(true, true));
  EXPECT_EQ(h.writes(), (Writes{mode_on, to_computer}));
}

TEST(IsoBoost, ARefusedRaiseForgetsTheRecordSilently) {
  LiveHarness h;
  // Only the ISO write is refused; live view still counts as on, and neither the session record
  // nor the file is kept.
  h.sdk->script("EdsSetPropertyData", {0x2}, {}, property::iso);
  ASSERT_TRUE(h.live_view(true, true));
  EXPECT_TRUE(h.session().live_view);
  EXPECT_FALSE(h.session().saved_iso);
  EXPECT_FALSE(h.recovery_file());
}

TEST(IsoBoost, WithoutADocumentsFolderRaisesButWritesNoFile) {
  LiveHarness h;
  // With no documents folder there is no recovery path, yet the raise and the in-session record
  // still happen.
  h.folders.documents.reset();
  ASSERT_TRUE(h.live_view(true, true));
  EXPECT_EQ(h.sdk->value(0, property::iso), 112u);
  EXPECT_EQ(h.session().saved_iso, 72u);
  EXPECT_TRUE(std::filesystem::is_empty(h.documents.path));
}

// Asking for brighten again while on writes ISO only once. Turning brighten off restores 72 and
// drops the record and the file. Turning it on again raises ISO again without rewriting the
// live-view mode.
TEST(IsoBoost, BrightenFollowsTheChoiceWhileLiveViewRuns) {
  LiveHarness h;
  ASSERT_TRUE(h.live_view(true, false));
  ASSERT_TRUE(h.live_view(true, true));
  ASSERT_TRUE(h.live_view(true, true));
  EXPECT_EQ(h.writes(), (Writes{mode_on, to_computer, {property::iso, 112}}))
      << "a second raise does nothing";

  ASSERT_TRUE(h.live_view(true, false));
  EXPECT_EQ(h.sdk->value(0, property::iso), 72u);
  EXPECT_FALSE(h.session().saved_iso);
  EXPECT_FALSE(h.recovery_file());

  ASSERT_TRUE(h.live_view(true, true));
  EXPECT_EQ(h.sdk->value(0, property::iso), 112u);
  EXPECT_EQ(std::ranges::count(h.writes(), mode_on), 1) << "no live-view writes while on";
}

TEST(LiveViewOff, PutsTheIsoBackThenHandsTheScreenBack) {
  LiveHarness h;
  ASSERT_TRUE(h.live_view(true, true));
  // Seeds a frame so the test can see that turning off empties the store.
  h.stores.latest_live_frame.replace(frame({0xFF, 0xD8}));

  ASSERT_TRUE(h.live_view(false, false));

  // The order matters: ISO goes back before the screen is handed back and the mode is cleared.
  EXPECT_EQ(
      h.writes(),
      (Writes{mode_on, to_computer, {property::iso, 112}, {property::iso, 72}, to_body, mode_off}));
  EXPECT_FALSE(h.session().live_view);
  EXPECT_FALSE(h.stores.latest_live_frame.copy());
  EXPECT_FALSE(h.recovery_file());
}

TEST(LiveViewOff, WhenAlreadyOffStillRestoresAndEmptiesTheFrame) {
  LiveHarness h;
  // A saved ISO is written back even with live view already off, and no mode or output writes are
  // made.
  h.session().saved_iso = 80;
  h.stores.latest_live_frame.replace(frame({1}));
  ASSERT_TRUE(h.live_view(false, true));
  EXPECT_EQ(h.writes(), (Writes{{property::iso, 80}}));
  EXPECT_FALSE(h.stores.latest_live_frame.copy());
}

struct RefusedRestore {
  const char* name;
  std::function<void(FakeSdk&)> refuse;
  std::string message;
};

class LiveViewOffRefused : public ::testing::TestWithParam<RefusedRestore> {};

TEST_P(LiveViewOffRefused, KeepsLiveViewItsFrameAndTheRecord) {
  LiveHarness h(live_body(88));
  ASSERT_TRUE(h.live_view(true, true));
  h.stores.latest_live_frame.replace(frame({0xFF, 0xD8}));
  // Each refusal hits the ISO restore, which is the first step of turning off, so nothing after it
  // runs.
  GetParam().refuse(*h.sdk);

  // The message wraps the SDK error text, when there is one, between a fixed lead-in and the
  // closing advice.
  EXPECT_EQ(h.live_view(false, false).error(), GetParam().message);

  EXPECT_TRUE(h.session().live_view);
  EXPECT_TRUE(h.stores.latest_live_frame.copy());
  EXPECT_EQ(h.session().saved_iso, 88u);
  // The record and the file survive, so the original ISO can still be put back later.
  EXPECT_EQ(h.recovery_file(), "Canon EOS R6\n88\n");
  EXPECT_EQ(std::ranges::count(h.writes(), to_body), 0);
}

// NotShown: the ISO write succeeds but reads never show it, so the restore is unconfirmed and the
// message carries no SDK text. Unplugged uses the disconnect code 0x61. OtherCode gets the generic
// SDK-error text.
INSTANTIATE_TEST_SUITE_P(
    Refusals, LiveViewOffRefused,
    ::testing::Values(
        RefusedRestore{"NotShown", [](FakeSdk& sdk) { sdk.delay_writes(property::iso, {}); },
                       "Could not put the ISO back to ISO 400 after live view, so no photo was "
                       "taken. Check the camera's ISO before shooting."},
        RefusedRestore{
            "Unplugged",
            [](FakeSdk& sdk) { sdk.script("EdsSetPropertyData", {0x61}, {}, property::iso); },
            "Could not put the ISO back to ISO 400 after live view, so no photo was "
            "taken \u2014 The camera was disconnected. Reconnect the USB cable.. Check "
            "the camera's ISO before shooting."},
        RefusedRestore{
            "OtherCode",
            [](FakeSdk& sdk) { sdk.script("EdsSetPropertyData", {0x2}, {}, property::iso); },
            "Could not put the ISO back to ISO 400 after live view, so no photo was "
            "taken \u2014 Restoring the ISO failed (SDK error 0x00000002).. Check the "
            "camera's ISO before shooting."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveViewOff, AFailedHandBackKeepsLiveViewOnAndItsFrame) {
  LiveHarness h;
  ASSERT_TRUE(h.live_view(true, false));
  h.stores.latest_live_frame.replace(frame({1}));
  // The hand-back fails after ISO is handled, so live view and its frame are kept for a retry.
  h.sdk->script("EdsSetPropertyData", {0x2}, {}, property::evf_output_device);
  EXPECT_EQ(h.live_view(false, false).error(),
            "Switching live view failed (SDK error 0x00000002).");
  EXPECT_TRUE(h.session().live_view);
  EXPECT_TRUE(h.stores.latest_live_frame.copy());

  h.sdk->script("EdsSetPropertyData", {0x2}, {}, property::evf_mode);
  // Once the hand-back succeeds, a refused mode write on the last step still ends live view.
  EXPECT_TRUE(h.live_view(false, false)) << "the mode write's result is ignored";
  EXPECT_FALSE(h.session().live_view);
}

TEST(LiveViewFrames, TheLoopStoresEachFrameAndReleasesImageBeforeStream) {
  LiveHarness h;
  ASSERT_TRUE(h.live_view(true, false));
  // One loop step; with no frame set the body answers not ready and the store stays empty.
  between_requests(h.thread);
  EXPECT_FALSE(h.stores.latest_live_frame.copy()) << "a body not ready leaves the store";

  h.sdk->set_live_frame(frame({0xFF, 0xD8, 0x01}));
  between_requests(h.thread);
  EXPECT_EQ(h.stores.latest_live_frame.copy(), frame({0xFF, 0xD8, 0x01}));
  // An empty download does not replace the last good frame.
  h.sdk->set_live_frame({});
  between_requests(h.thread);
  EXPECT_EQ(h.stores.latest_live_frame.copy(), frame({0xFF, 0xD8, 0x01})) << "empty frame ignored";

  const auto calls = h.sdk->calls();
  // Finds the last frame's stream creation and lists the calls that followed, with pumps left out.
  const auto last_stream =
      std::ranges::find(calls.rbegin(), calls.rend(), "EdsCreateMemoryStream", &Call::name);
  std::vector<std::string> tail;
  for (auto at = last_stream.base() - 1; at != calls.end(); ++at) {
    if (at->name != "EdsGetEvent") tail.push_back(at->name);
  }
  EXPECT_EQ(tail, (std::vector<std::string>{"EdsCreateMemoryStream", "EdsCreateEvfImageRef",
                                            "EdsDownloadEvfImage", "EdsGetPointer", "EdsGetLength",
                                            "EdsRelease", "EdsRelease"}));
  // With no pump in the tail, the call six from the end is EdsCreateEvfImageRef, which is given
  // the stream; the final release must match the ref recorded there, after the image is released.
  EXPECT_EQ(calls.back().ref, calls[calls.size() - 6].ref) << "the stream goes last";
  // After a frame only one reference stays live, and no release was counted bad.
  EXPECT_EQ(h.sdk->live_refs(), 1);
  EXPECT_EQ(h.sdk->bad_releases(), 0);
}

TEST(LiveViewFrames, EveryFailingStepReleasesWhatItHeld) {
  // In a fresh harness each step fails once; whatever was created before that step must still be
  // released, and no frame is stored.
  for (const auto* step : {"EdsCreateMemoryStream", "EdsCreateEvfImageRef", "EdsDownloadEvfImage",
                           "EdsGetPointer", "EdsGetLength"}) {
    LiveHarness h;
    ASSERT_TRUE(h.live_view(true, false));
    h.sdk->set_live_frame(frame({0xFF, 0xD8}));
    h.sdk->script(step, {0x2});
    between_requests(h.thread);
    EXPECT_FALSE(h.stores.latest_live_frame.copy()) << step;
    EXPECT_EQ(h.sdk->live_refs(), 1) << step;
    EXPECT_EQ(h.sdk->bad_releases(), 0) << step;
  }
}

struct RecoveryText {
  const char* name;
  std::string text;
  std::optional<std::uint32_t> iso;
};

class IsoRecoveryText : public ::testing::TestWithParam<RecoveryText> {};

TEST_P(IsoRecoveryText, IsReadByItsRules) {
  // The first line must name the same model exactly; the second line carries an unsigned 32-bit
  // ISO code.
  EXPECT_EQ(parse_iso_recovery(GetParam().text, "Canon camera"), GetParam().iso);
}

// Accepted: CRLF, no final line feed, extra lines, blanks or tabs around the number, and a single
// plus. Rejected: a different or trailing-spaced model, any other sign, trailing letters, values
// past 4294967295, a missing or empty second line, and invalid UTF-8 even after a good number.
INSTANTIATE_TEST_SUITE_P(
    Rules, IsoRecoveryText,
    ::testing::Values(RecoveryText{"AsWritten", "Canon camera\n88\n", 88},
                      RecoveryText{"CrLf", "Canon camera\r\n88\r\n", 88},
                      RecoveryText{"NoFinalLineFeed", "Canon camera\n88", 88},
                      RecoveryText{"LinesAfterIgnored", "Canon camera\n88\nmore\n", 88},
                      RecoveryText{"SpacesAround", "Canon camera\n  88 \t\n", 88},
                      RecoveryText{"Plus", "Canon camera\n+88\n", 88},
                      RecoveryText{"Largest", "Canon camera\n4294967295\n", 4294967295u},
                      RecoveryText{"ModelTrailingSpace", "Canon camera \n88\n", std::nullopt},
                      RecoveryText{"OtherModel", "Canon EOS R5\n88\n", std::nullopt},
                      RecoveryText{"Minus", "Canon camera\n-88\n", std::nullopt},
                      RecoveryText{"TrailingLetter", "Canon camera\n88a\n", std::nullopt},
                      RecoveryText{"TwoPlus", "Canon camera\n++88\n", std::nullopt},
                      RecoveryText{"PlusAlone", "Canon camera\n+\n", std::nullopt},
                      RecoveryText{"Overflow", "Canon camera\n4294967296\n", std::nullopt},
                      RecoveryText{"NoSecondLine", "Canon camera\n", std::nullopt},
                      RecoveryText{"EmptySecondLine", "Canon camera\n\n", std::nullopt},
                      RecoveryText{"Empty", "", std::nullopt},
                      RecoveryText{"InvalidUtf8", "Canon camera\n88\n\xFF", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsoRecoveryFile, WritesReadsAndDeletesUnderDocuments) {
  kestrane::testing::TempFolder documents;
  const CameraFolders folders{documents.path};
  write_iso_recovery_file(folders, "Canon camera", 88);
  // The file sits in a Kestrane folder under documents.
  EXPECT_EQ(*iso_recovery_path(folders), documents.path / "Kestrane" / ".live-view-iso");
  EXPECT_EQ(read_iso_recovery_file(folders, "Canon camera"), 88u);
  write_iso_recovery_file(folders, "Canon camera", 96);
  EXPECT_EQ(read_iso_recovery_file(folders, "Canon camera"), 96u) << "rewritten whole";
  delete_iso_recovery_file(folders);
  EXPECT_FALSE(read_iso_recovery_file(folders, "Canon camera"));
  // Deleting a file that is already gone must not fail.
  delete_iso_recovery_file(folders);
}

TEST(IsoRecoveryFile, WithoutDocumentsNothingIsWrittenOrFound) {
  const CameraFolders folders{};
  // Without a documents folder there is no path, writing does nothing and reading finds nothing.
  EXPECT_FALSE(iso_recovery_path(folders));
  write_iso_recovery_file(folders, "Canon camera", 88);
  EXPECT_FALSE(read_iso_recovery_file(folders, "Canon camera"));
}

}  // namespace
}  // namespace kestrane::camera::testing
