/*
 * Tests the trigger request and how its photo is saved, on a ThreadHarness whose body has ISO and
 * live-view properties, and once through the real service thread. A trigger sends the shutter and
 * waits for transfer events. It takes the first item named .jpg or .jpeg, downloads it and checks
 * its content, then writes it to Documents/Kestrane/captures as "<seconds>-<name>" and keeps it as
 * the latest shot; other items are cancelled. The tests pin the exact SDK call sequence, the ISO
 * and live-view handover before the shutter, each error text, and that every reference is released
 * once.
 */
#include "camera/trigger.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "camera/capture_saving.hpp"
#include "camera/live_view.hpp"
#include "camera/session_requests.hpp"
#include "camera/worker.hpp"
#include "harness.hpp"
#include "service_harness.hpp"
#include "support/temp_folder.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Builds a byte buffer from small integer literals.
Bytes bytes_of(std::initializer_list<int> values) {
  Bytes bytes;
  for (const int value : values) bytes.push_back(std::byte(value));
  return bytes;
}

const Bytes photo_bytes = bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0x02, 0xFF, 0xD9});

// jpeg defaults to photo_bytes, which pass the content check. raw's bytes are never read, since
// its name alone rules the item out.
FakeItem jpeg(std::string name, Bytes data = photo_bytes) { return {std::move(name), data, {}}; }
FakeItem raw(std::string name) { return {std::move(name), bytes_of({0x49, 0x49, 0x2A}), {}}; }

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// ISO starts at 72, the value every restore is checked against. The live-view properties start at
// the values a close puts back: mode 0, output device 1.
FakeBody shooting_body() {
  FakeBody body = named_body("Canon EOS R6");
  body.values = {{property::iso, 72}, {property::evf_mode, 0}, {property::evf_output_device, 1}};
  body.choices[property::iso] = {72, 80, 88, 96, 104, 112};
  return body;
}

struct TriggerHarness : ThreadHarness {
  // Connects before the test body and records the call count, so calls() shows only what the test
  // itself caused.
  TriggerHarness() : ThreadHarness(shooting_body()) {
    folders.documents = documents.path;
    EXPECT_TRUE(connect_camera(thread));
    start = sdk->calls().size();
  }

  Names calls() const {
    Names names;
    const auto all = sdk->calls();
    for (std::size_t at = start; at < all.size(); ++at) names.push_back(all[at].name);
    return names;
  }
  Names calls_without_events() const {
    Names names = calls();
    std::erase(names, "EdsGetEvent");
    return names;
  }
  // Turns live view on; brighten is passed straight through to the request.
  Done live_view(bool brighten) { return live_view_request(thread, true, brighten); }
  fs::path captures() const { return documents.path / "Kestrane" / "captures"; }
  // Files in the captures folder, or none if the folder was never made.
  std::vector<fs::path> saved() const {
    std::vector<fs::path> files;
    if (fs::exists(captures())) {
      for (const auto& entry : fs::directory_iterator(captures())) files.push_back(entry.path());
    }
    return files;
  }
  // After a trigger only the session's body may still hold a ref, and the fake must have counted
  // no bad release.
  void expect_every_reference_released_once() const {
    EXPECT_EQ(sdk->live_refs(), 1) << "only the session's body";
    EXPECT_EQ(sdk->bad_releases(), 0);
  }

  kestrane::testing::TempFolder documents;
  std::size_t start = 0;
};

// A full transfer: two item-info reads, then stream, download, completion, data pointer and
// length, and two releases.
const Names transferred{"EdsGetDirectoryItemInfo",
                        "EdsGetDirectoryItemInfo",
                        "EdsCreateMemoryStream",
                        "EdsDownload",
                        "EdsDownloadComplete",
                        "EdsGetPointer",
                        "EdsGetLength",
                        "EdsRelease",
                        "EdsRelease"};
// An item read once and then cancelled; cancelled_unseen is cancelled without any read.
const Names cancelled_after_look{"EdsGetDirectoryItemInfo", "EdsDownloadCancel", "EdsRelease"};
const Names cancelled_unseen{"EdsDownloadCancel", "EdsRelease"};

// Takes first by value and appends more, so the expected lists can be chained.
Names then(Names first, const Names& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The match ignores case and needs the dot: ".JPG" with no stem passes, while "JPG", ".JP", a
// trailing space or a further extension fail.
TEST(JpegName, EndsInJpgOrJpegInAnyCase) {
  for (const auto name : {"IMG_0001.JPG", "img_0001.jpg", "IMG_0001.JPEG", "a.jpg", ".JPG",
                          "\xC3\xA9t\xC3\xA9.Jpeg"}) {
    EXPECT_TRUE(is_jpeg_name(name)) << name;
  }
  for (const auto name :
       {"IMG_0001.CR3", "IMG_0001.HIF", ".JP", "IMG_0001.JPEG.CR3", "JPG", "", "IMG_0001.JPG "}) {
    EXPECT_FALSE(is_jpeg_name(name)) << name;
  }
}

TEST(Trigger, WithoutASessionAnswersNoCamera) {
  ThreadHarness h;
  EXPECT_EQ(trigger(h.thread, 0).error(), "No camera connected.");
  EXPECT_TRUE(h.sdk->calls().empty());
}

// The saved name is the wall-clock seconds, a dash and the camera's name. The seconds are checked
// to within 2 s of the time read just before.
TEST(Trigger, SavesTheJpegKeepsItAndAnswersItsPath) {
  TriggerHarness h;
  h.sdk->on_shutter({jpeg("IMG_0001.JPG")});
  const auto before = std::chrono::system_clock::now();

  const auto shot = trigger(h.thread, 0);

  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->filename, "IMG_0001.JPG");
  const fs::path path(shot->path);
  EXPECT_EQ(path.parent_path(), h.captures());
  const auto seconds = std::stoll(path.filename().string());
  EXPECT_NEAR(seconds, std::chrono::system_clock::to_time_t(before), 2);
  EXPECT_EQ(path.filename().string(), std::to_string(seconds) + "-IMG_0001.JPG");
  EXPECT_EQ(read_file(path),
            std::string(reinterpret_cast<const char*>(photo_bytes.data()), photo_bytes.size()));
  EXPECT_EQ(h.stores.latest_shot.copy(), photo_bytes);
  EXPECT_EQ(h.calls_without_events(), then({"EdsSendCommand"}, transferred));
  h.expect_every_reference_released_once();
}

// Brightened live view leaves a saved ISO. Even with no delay, the first call after the trigger
// starts restores ISO 72 before any pump, and saved_iso is cleared.
TEST(Trigger, DelayZeroPumpsNothingBeforeTheShotButStillRestoresTheIso) {
  TriggerHarness h;
  ASSERT_TRUE(h.live_view(true));
  h.sdk->on_shutter({jpeg("IMG_0002.JPG")});
  const std::size_t before = h.sdk->calls().size();

  ASSERT_TRUE(trigger(h.thread, 0));

  const Call first = h.sdk->calls().at(before);
  EXPECT_EQ(first.name, "EdsSetPropertyData") << "no pump before the ISO goes back";
  EXPECT_EQ(first.property, property::iso);
  EXPECT_EQ(h.sdk->value(0, property::iso), 72u) << "restored before the shot";
  EXPECT_TRUE(h.thread.session->live_view) << "live view stays on through the shot";
  EXPECT_FALSE(h.thread.session->saved_iso);
}

// A 1500 ms delay is under 2 s, so the first countdown tick hands live view back at once. No frame
// is fetched, and ISO, output device and mode are written before the shutter.
TEST(Trigger, UnderTwoSecondsTheFirstTickHandsLiveViewOver) {
  TriggerHarness h;
  ASSERT_TRUE(h.live_view(true));
  h.sdk->set_live_frame(bytes_of({0xFF, 0xD8}));
  h.sdk->on_shutter({jpeg("IMG_0003.JPG")});
  h.start = h.sdk->calls().size();

  ASSERT_TRUE(trigger(h.thread, 1500));

  EXPECT_EQ(h.sdk->count("EdsDownloadEvfImage"), 0) << "no frame fetched";
  EXPECT_FALSE(h.thread.session->live_view);
  EXPECT_EQ(h.sdk->value(0, property::iso), 72u);
  EXPECT_EQ(h.sdk->value(0, property::evf_output_device), 1u);
  const Names calls = h.calls_without_events();
  const auto shutter = std::ranges::find(calls, "EdsSendCommand");
  EXPECT_EQ(std::ranges::count(calls.begin(), shutter, "EdsSetPropertyData"), 3)
      << "ISO, output device, mode";
}

// With 5000 ms, frames keep coming until 2 s before the shot: 3000 ms of 20 ms ticks is 150
// frames. The range allows for the ticks at either edge.
TEST(Trigger, ALongerDelayKeepsLiveViewFramesComingUntilTwoSecondsBefore) {
  TriggerHarness h;
  ASSERT_TRUE(h.live_view(true));
  h.sdk->set_live_frame(bytes_of({0xFF, 0xD8}));
  h.sdk->on_shutter({jpeg("IMG_0004.JPG")});
  const TimePoint start = h.clock.now();

  ASSERT_TRUE(trigger(h.thread, 5000));

  EXPECT_GE(h.clock.now() - start, 5s);
  const int frames = h.sdk->count("EdsDownloadEvfImage");
  EXPECT_GE(frames, 140);  // 3 s of 20 ms ticks
  EXPECT_LE(frames, 151);
  EXPECT_FALSE(h.thread.session->live_view);
  EXPECT_FALSE(h.stores.latest_live_frame.copy());
  h.expect_every_reference_released_once();
}

// With saved_iso at 88 and the fake holding back ISO writes, the trigger must refuse before the
// shutter, with and without live view. It keeps saved_iso for a later try.
TEST(Trigger, AnIsoThatWillNotGoBackTakesNoPhoto) {
  for (const std::uint64_t delay : {0, 1000}) {
    TriggerHarness h;
    if (delay > 0) {
      ASSERT_TRUE(h.live_view(false));
    }
    h.thread.session->saved_iso = 88;
    h.sdk->delay_writes(property::iso, {});
    h.sdk->on_shutter({jpeg("IMG_0005.JPG")});

    EXPECT_EQ(trigger(h.thread, delay).error(),
              "Could not put the ISO back to ISO 400 after live view, so no photo was taken. Check "
              "the camera's ISO before shooting.");
    EXPECT_EQ(h.sdk->count("EdsSendCommand"), 0) << delay;
    EXPECT_EQ(h.thread.session->saved_iso, 88u);
  }
}

// The RAW is looked at and cancelled, then the JPEG is transferred.
TEST(Trigger, RawThenJpegInOnePassSavesTheJpeg) {
  TriggerHarness h;
  h.sdk->on_shutter({raw("IMG_0006.CR3"), jpeg("IMG_0006.JPG")});
  const auto shot = trigger(h.thread, 0);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->filename, "IMG_0006.JPG");
  EXPECT_EQ(h.calls_without_events(),
            then(then({"EdsSendCommand"}, cancelled_after_look), transferred));
  h.expect_every_reference_released_once();
}

// Once the first JPEG is taken, the two items left are cancelled without a look, so exactly one
// file is saved.
TEST(Trigger, TwoJpegsInOnePassSaveTheFirstAndCancelTheSecond) {
  TriggerHarness h;
  h.sdk->on_shutter({jpeg("IMG_0007.JPG"), jpeg("IMG_0008.JPG"), raw("IMG_0008.CR3")});
  const auto shot = trigger(h.thread, 0);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->filename, "IMG_0007.JPG");
  EXPECT_EQ(h.calls_without_events(),
            then(then(then({"EdsSendCommand"}, transferred), cancelled_unseen), cancelled_unseen));
  EXPECT_EQ(h.saved().size(), 1u);
  h.expect_every_reference_released_once();
}

// The wait for a JPEG lasts 20 s; the 40 ms slack is two 20 ms ticks.
TEST(Trigger, ARawFileAloneTimesOutWithTheRawMessage) {
  TriggerHarness h;
  h.sdk->on_shutter({raw("IMG_0009.CR3")});
  const TimePoint start = h.clock.now();
  EXPECT_EQ(trigger(h.thread, 0).error(),
            "The camera sent only a RAW file. Set its image quality to JPEG (or RAW+JPEG) \u2014 "
            "Kestrane cannot read RAW files.");
  EXPECT_GE(h.clock.now() - start, 20s);
  EXPECT_LE(h.clock.now() - start, 20s + 40ms);
  h.expect_every_reference_released_once();
}

// The first item-info read fails, so the JPEG is never recognised and the wait ends as if only
// another file came.
TEST(Trigger, AnUnreadableItemCountsAsAnotherFile) {
  TriggerHarness h;
  h.sdk->on_shutter({jpeg("IMG_0010.JPG")});
  h.sdk->script("EdsGetDirectoryItemInfo", {0x2});
  EXPECT_TRUE(trigger(h.thread, 0).error().starts_with("The camera sent only a RAW file."));
  h.expect_every_reference_released_once();
}

TEST(Trigger, NothingSentTimesOutWithTheNeverSentMessage) {
  TriggerHarness h;
  EXPECT_EQ(trigger(h.thread, 0).error(),
            "The camera took the photo but never sent it. Check the card door is closed and the "
            "camera is not busy.");
}

// Calling EdsGetEvent here delivers the old transfer before the trigger starts, so it must be
// cancelled unseen ahead of the shutter.
TEST(Trigger, AStaleTransferIsCancelledBeforeTheShutter) {
  TriggerHarness h;
  h.sdk->queue_transfer(jpeg("IMG_OLD.JPG"));
  h.sdk->EdsGetEvent();
  h.sdk->on_shutter({jpeg("IMG_NEW.JPG")});
  const auto shot = trigger(h.thread, 0);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->filename, "IMG_NEW.JPG");
  EXPECT_EQ(h.calls_without_events(),
            then(then(cancelled_unseen, {"EdsSendCommand"}), transferred));
  h.expect_every_reference_released_once();
}

// Queued but not yet pumped, the item is announced during the 100 ms countdown. Since nothing else
// arrives, it is still taken after the shutter.
TEST(Trigger, ATransferAnnouncedDuringTheCountdownIsTakenAfterTheShutter) {
  TriggerHarness h;
  h.sdk->queue_transfer(jpeg("IMG_BODY.JPG"));
  const auto shot = trigger(h.thread, 100);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->filename, "IMG_BODY.JPG");
}

// Unlike a loop turn, the trigger ends its wait with the disconnect text and does not clear
// camera_lost.
TEST(Trigger, ALostBodyEndsTheWait) {
  TriggerHarness h;
  h.sdk->queue_state_event(state_event_shutdown);
  EXPECT_EQ(trigger(h.thread, 0).error(), "The camera was disconnected. Reconnect the USB cable.");
  EXPECT_TRUE(h.stores.camera_lost) << "left for the camera thread's loop";
}

// Two scripted 0x81 failures and then success make three shutter sends. Next, every send fails
// with 0x2019 for the busy text, and 0x8D01 on the first send gives the focus text.
TEST(Trigger, TheShutterWaitsOutABusyBodyForFourSeconds) {
  TriggerHarness h;
  h.sdk->script("EdsSendCommand", {0x81, 0x81});
  h.sdk->on_shutter({jpeg("IMG_0011.JPG")});
  ASSERT_TRUE(trigger(h.thread, 0));
  EXPECT_EQ(h.sdk->count("EdsSendCommand"), 3);

  h.sdk->script("EdsSendCommand", {}, 0x2019);
  EXPECT_EQ(trigger(h.thread, 0).error(), std::string("Releasing the shutter") + busy_tail);
  h.sdk->script("EdsSendCommand", {0x8D01});
  EXPECT_EQ(trigger(h.thread, 0).error(),
            "The camera could not focus. Switch the lens to manual focus, or aim at something "
            "with more contrast.");
}

// name suffixes the test name, and fail scripts the SDK and may be empty. after_shutter lists the
// calls expected after EdsSendCommand.
struct PhotoFailure {
  const char* name;
  std::function<void(FakeSdk&)> fail;
  FakeItem item;
  std::string error;
  Names after_shutter;
};

class PhotoFails : public ::testing::TestWithParam<PhotoFailure> {};

TEST_P(PhotoFails, RepliesItsTextSavesNothingAndReleasesEverything) {
  const PhotoFailure& c = GetParam();
  TriggerHarness h;
  // A previous shot is stored first, so a failure must leave it in place.
  h.stores.latest_shot.replace(bytes_of({0xFF, 0xD8, 0x00}));
  h.sdk->on_shutter({c.item});
  if (c.fail) c.fail(*h.sdk);

  EXPECT_EQ(trigger(h.thread, 0).error(), c.error);

  EXPECT_EQ(h.calls_without_events(), then({"EdsSendCommand"}, c.after_shutter));
  EXPECT_TRUE(h.saved().empty());
  EXPECT_EQ(h.stores.latest_shot.copy(), bytes_of({0xFF, 0xD8, 0x00}));
  h.expect_every_reference_released_once();
}

// The two item-info reads that come before any transfer.
const Names looked_twice{"EdsGetDirectoryItemInfo", "EdsGetDirectoryItemInfo"};

INSTANTIATE_TEST_SUITE_P(
    Steps, PhotoFails,
    ::testing::Values(
        PhotoFailure{"Details",
                     [](FakeSdk& s) {
                       // The first read succeeds and the second fails.
                       s.script("EdsGetDirectoryItemInfo", {0, 0x2});
                     },
                     jpeg("A.JPG"), "Reading the photo's details failed (SDK error 0x00000002).",
                     then(looked_twice, {"EdsRelease"})},
        PhotoFailure{"Stream", [](FakeSdk& s) { s.script("EdsCreateMemoryStream", {0x2}); },
                     jpeg("A.JPG"), "Allocating the transfer buffer failed (SDK error 0x00000002).",
                     then(looked_twice, {"EdsCreateMemoryStream", "EdsRelease"})},
        PhotoFailure{"Download", [](FakeSdk& s) { s.script("EdsDownload", {0xC1}); }, jpeg("A.JPG"),
                     "Lost communication with the camera. Reconnect and try again.",
                     then(looked_twice,
                          {"EdsCreateMemoryStream", "EdsDownload", "EdsRelease", "EdsRelease"})},
        PhotoFailure{
            "EmptyStream",
            {},
            jpeg("A.JPG", {}),
            "The transferred photo was empty.",
            then(looked_twice, {"EdsCreateMemoryStream", "EdsDownload", "EdsDownloadComplete",
                                "EdsGetPointer", "EdsGetLength", "EdsRelease", "EdsRelease"})},
        PhotoFailure{
            "LengthUnreadable", [](FakeSdk& s) { s.script("EdsGetLength", {0x2}); }, jpeg("A.JPG"),
            "The transferred photo was empty.",
            then(looked_twice, {"EdsCreateMemoryStream", "EdsDownload", "EdsDownloadComplete",
                                "EdsGetPointer", "EdsGetLength", "EdsRelease", "EdsRelease"})},
        PhotoFailure{"NotAJpeg",
                     {},
                     jpeg("IMG_0012.JPG", bytes_of({0x49, 0x49})),
                     "IMG_0012.JPG is not a JPEG. Set the camera's image quality to JPEG (or "
                     "RAW+JPEG) \u2014 Kestrane cannot read RAW files.",
                     transferred},
        PhotoFailure{"OneByte",
                     {},
                     jpeg("b.jpg", bytes_of({0xFF})),
                     "b.jpg is not a JPEG. Set the camera's image quality to JPEG (or RAW+JPEG) "
                     "\u2014 Kestrane cannot read RAW files.",
                     transferred}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera's name comes from a 256-byte text field read up to its first NUL. With no NUL, all
// 256 bytes plus the seconds prefix form the file name.
TEST(Trigger, TheCameraFileNameIsReadLikeAnyTextField) {
  TriggerHarness h;
  std::string field(256, 'A');
  field.replace(field.size() - 4, 4, ".JPG");
  h.sdk->on_shutter({jpeg(field)});
  const auto whole = trigger(h.thread, 0);
  ASSERT_FALSE(whole) << "the 256 bytes of a name without a NUL make too long a file name here";
  EXPECT_TRUE(whole.error().ends_with(field + ": File name too long")) << whole.error();

  // Bytes after the NUL are dropped, and the byte that is not valid UTF-8 becomes U+FFFD.
  h.sdk->on_shutter({jpeg(std::string("IMG\xFF_1.JPG\0junk", 15))});
  EXPECT_EQ(trigger(h.thread, 0)->filename, "IMG\uFFFD_1.JPG");
}

// The reply keeps the camera's name, while the saved name turns each slash into an underscore.
TEST(Trigger, ASlashInTheCameraNameStaysInTheCapturesFolder) {
  TriggerHarness h;
  h.sdk->on_shutter({jpeg("../../escape.JPG")});
  const auto shot = trigger(h.thread, 0);
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->filename, "../../escape.JPG");
  EXPECT_EQ(fs::path(shot->path).parent_path(), h.captures());
  EXPECT_TRUE(fs::path(shot->path).filename().string().ends_with("-.._.._escape.JPG"));
}

// With no Documents folder the photo is still downloaded in full, but it is neither saved nor
// kept.
TEST(SaveCapture, WithoutDocumentsTheShotIsTransferredButNotKept) {
  TriggerHarness h;
  h.folders.documents.reset();
  h.sdk->on_shutter({jpeg("IMG_0013.JPG")});
  EXPECT_EQ(trigger(h.thread, 0).error(), "Could not locate your Documents folder.");
  EXPECT_EQ(h.sdk->count("EdsDownloadComplete"), 1);
  EXPECT_FALSE(h.stores.latest_shot.copy());
  h.expect_every_reference_released_once();
}

// A plain file named Kestrane blocks the folder. The error names the captures path and the
// system's reason.
TEST(SaveCapture, AFolderThatCannotBeCreatedIsNamed) {
  TriggerHarness h;
  std::ofstream(h.documents.path / "Kestrane") << "a file where the folder should be";
  h.sdk->on_shutter({jpeg("IMG_0014.JPG")});
  EXPECT_EQ(trigger(h.thread, 0).error(),
            "Could not create " + h.captures().string() + ": Not a directory");
  EXPECT_FALSE(h.stores.latest_shot.copy());
}

TEST(SaveCapture, AFileThatCannotBeWrittenIsNamed) {
  TriggerHarness h;
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // Puts a directory at each candidate name from one second before to five after, so whatever
  // second the save reads, its target is a directory.
  for (auto second = now - 1; second <= now + 5; ++second) {
    fs::create_directories(h.captures() / (std::to_string(second) + "-IMG_0015.JPG"));
  }
  h.sdk->on_shutter({jpeg("IMG_0015.JPG")});
  const auto reply = trigger(h.thread, 0);
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("Could not save " + h.captures().string() + "/"));
  EXPECT_TRUE(reply.error().ends_with("-IMG_0015.JPG: Is a directory")) << reply.error();
  EXPECT_FALSE(h.stores.latest_shot.copy());
}

TEST(SaveCapture, ASecondPhotoOfTheSameNameInTheSameSecondReplacesTheFirst) {
  kestrane::testing::TempFolder documents;
  const CameraFolders folders{documents.path};
  Result<std::string> first, second;
  // Repeats until both saves land in the same second and so on the same path. The second write
  // must then replace the first.
  do {
    first = save_capture(folders, bytes_of({1, 2, 3}), "IMG.JPG");
    second = save_capture(folders, bytes_of({4}), "IMG.JPG");
  } while (*first != *second);
  EXPECT_EQ(read_file(*second), "\x04");
}

// A RAW that arrives after the shot is cancelled by the next loop turn.
TEST(Trigger, ARawArrivingAfterTheShotIsCancelledByTheLoop) {
  TriggerHarness h;
  h.sdk->on_shutter({jpeg("IMG_0016.JPG")});
  ASSERT_TRUE(trigger(h.thread, 0));
  h.sdk->queue_transfer(raw("IMG_0016.CR3"));
  between_requests(h.thread);
  EXPECT_EQ(h.sdk->count("EdsDownloadCancel"), 1);
  h.expect_every_reference_released_once();
}

// Through the real service: the caller's 30 s trigger deadline runs out while the shutter call is
// held. Once freed, the thread still saves the shot and stores it.
TEST(Trigger, AShotWhoseCallerGaveUpStillSavesAndIsServed) {
  ServiceHarness h;
  kestrane::testing::TempFolder documents;
  h.service = std::make_unique<CameraService>(h.sdk, h.clock, CameraFolders{documents.path});
  ASSERT_TRUE(h.service->connect());
  h.sdk->on_shutter({jpeg("IMG_0017.JPG")});
  h.sdk->hold("EdsSendCommand");
  auto shot = h.later([&] { return h.service->trigger(0); });
  ASSERT_TRUE(h.sdk->await_held());
  ASSERT_TRUE(h.clock->await_waiters(1));
  h.clock->advance(30s);
  EXPECT_EQ(shot.get().error(), no_response_text);

  h.sdk->release_hold();
  // Polls real time, up to about 5 s, for the thread to store the shot.
  for (int tries = 0; tries < 5000 && !h.service->stores().latest_shot.copy(); ++tries) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(h.service->stores().latest_shot.copy(), photo_bytes);
  // substr(10) skips the ten digits of the seconds prefix.
  EXPECT_EQ(fs::directory_iterator(documents.path / "Kestrane" / "captures")
                ->path()
                .filename()
                .string()
                .substr(10),
            "-IMG_0017.JPG");
}

}  // namespace
}  // namespace kestrane::camera::testing
