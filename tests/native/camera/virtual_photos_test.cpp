/*
 * Drives the simulated body through VirtualRig the way the host does, with a fake clock that moves
 * only when a test pumps or advances it. The tests check: when a shot's file is announced, that
 * announcements arrive only during EdsGetEvent, photo and live-view sizes, which files the scene's
 * card produces, the live view's warm-up failures, byte-for-byte repeatability under a seed, and
 * unplugging and replugging by rewriting the scene file.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>

#include "camera/virtual/virtual_body.hpp"
#include "virtual_rig.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// A scene whose photos are 400 wide (400×300, as the size test checks).
const Json small_photos{{"photoWidth", 400}};

// Takes the scene by value and returns it with "body" replaced.
Json with(Json scene, const Json& body) {
  scene["body"] = body;
  return scene;
}

Names names_of(const std::vector<SentFile>& files) {
  Names names;
  for (const SentFile& file : files) names.push_back(file.name);
  return names;
}

// Each test gets its own freshly emptied folder and an already connected rig.
class VirtualPhotos : public ::testing::Test {
 protected:
  void SetUp() override { rig.connect(); }
  VirtualRig rig{fresh_folder("virtual-photos"), small_photos};
};

// Each release goes through until_not_busy because the body answers busy for a while after a shot.
// collect(300ms) pumps 15 times at 20 ms and must find nothing; the next 500 ms must bring exactly
// one file, so arrival falls between 0.3 and 0.8 s. File names count up per shot, and each file
// starts with the JPEG SOI bytes FF D8.
TEST_F(VirtualPhotos, AnnounceEachShotBetweenAThirdAndFourFifthsOfASecondLater) {
  for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}) {
    ASSERT_EQ(rig.until_not_busy([this] { return rig.release(); }), sdk_code::ok);
    const auto early = rig.collect(300ms);
    EXPECT_TRUE(early.empty()) << name << " came before 0.3 s";
    const auto files = rig.collect(500ms);
    ASSERT_EQ(names_of(files), Names{name});
    ASSERT_GE(files[0].bytes.size(), 2u);
    EXPECT_EQ(files[0].bytes[0], std::byte{0xFF});
    EXPECT_EQ(files[0].bytes[1], std::byte{0xD8});
  }
}

// A full second passes with no EdsGetEvent and nothing arrives. The single EdsGetEvent then
// delivers the one transfer request.
TEST_F(VirtualPhotos, CallTheObjectHandlerOnlyInsideTheEventPump) {
  ASSERT_EQ(rig.release(), sdk_code::ok);
  rig.clock->advance(1s);
  EXPECT_TRUE(rig.items.empty());
  rig.sdk->EdsGetEvent();
  EXPECT_EQ(rig.items.size(), 1u);
}

// The default scene gives 5664×4248 photos and small_photos gives 400×300; the live-view size
// stays the same either way.
TEST(VirtualPhotoSize, IsFourByThreeAndTheLiveViewFrameThreeByTwo) {
  struct Case {
    Json scene;
    int width;
    int height;
  };
  const std::vector<Case> cases{{Json::object(), 5664, 4248}, {small_photos, 400, 300}};
  for (const Case& c : cases) {
    VirtualRig rig(fresh_folder("virtual-photo-size"), c.scene);
    rig.connect();
    const Picture photo = decode_jpeg(rig.shoot());
    EXPECT_EQ(photo.width, c.width);
    EXPECT_EQ(photo.height, c.height);
    rig.start_live_view();
    const Picture frame = decode_jpeg(rig.next_live_frame());
    EXPECT_EQ(frame.width, live_view_width);
    EXPECT_EQ(frame.height, live_view_height);
  }
}

// collect downloads only ".JPG" items and cancels the rest, so the last check requires JPEGs to
// carry bytes and every other file to carry none. "none" must send nothing in 20 s.
TEST(VirtualFiles, SendWhatTheScenesCardHolds) {
  struct Case {
    const char* files;
    Names sent;
  };
  const std::vector<Case> cases{
      {"jpeg", {"IMG_0001.JPG"}},
      {"raw", {"IMG_0001.CR3"}},
      {"raw+jpeg", {"IMG_0001.CR3", "IMG_0001.JPG"}},
      {"none", {}},
  };
  for (const Case& c : cases) {
    VirtualRig rig(fresh_folder("virtual-files"), with(small_photos, {{"files", c.files}}));
    rig.connect();
    ASSERT_EQ(rig.release(), sdk_code::ok);
    const auto files = rig.collect(20s);
    EXPECT_EQ(names_of(files), c.sent) << c.files;
    for (const SentFile& file : files) {
      EXPECT_EQ(file.name.ends_with(".JPG"), !file.bytes.empty()) << file.name;
    }
  }
}

// Both the CR3 and the JPG must arrive in the same EdsGetEvent.
TEST(VirtualFiles, SendTheRawAndTheJpegInOnePass) {
  VirtualRig rig(fresh_folder("virtual-raw-pass"), with(small_photos, {{"files", "raw+jpeg"}}));
  rig.connect();
  ASSERT_EQ(rig.release(), sdk_code::ok);
  rig.clock->advance(1s);
  rig.sdk->EdsGetEvent();
  EXPECT_EQ(rig.items.size(), 2u);
}

// Downloads the raw item directly, because collect would cancel it; its first byte must not be
// JPEG's 0xFF.
TEST(VirtualFiles, RawBytesAreNotAJpeg) {
  VirtualRig rig(fresh_folder("virtual-raw-bytes"), with(small_photos, {{"files", "raw"}}));
  rig.connect();
  ASSERT_EQ(rig.release(), sdk_code::ok);
  rig.clock->advance(1s);
  rig.sdk->EdsGetEvent();
  ASSERT_EQ(rig.items.size(), 1u);
  DirectoryItemInfo info;
  ASSERT_EQ(rig.sdk->EdsGetDirectoryItemInfo(rig.items[0], info), sdk_code::ok);
  RawRef stream = RawRef::null;
  ASSERT_EQ(rig.sdk->EdsCreateMemoryStream(info.size, stream), sdk_code::ok);
  ASSERT_EQ(rig.sdk->EdsDownload(rig.items[0], info.size, stream), sdk_code::ok);
  const std::byte* bytes = nullptr;
  ASSERT_EQ(rig.sdk->EdsGetPointer(stream, bytes), sdk_code::ok);
  EXPECT_NE(bytes[0], std::byte{0xFF});
  EXPECT_EQ(rig.sdk->EdsRelease(stream), sdk_code::ok);
  EXPECT_EQ(rig.sdk->EdsRelease(rig.items[0]), sdk_code::ok);
}

// Before live view starts the call answers object_notready. After the start it fails two or three
// times, then sends a frame. Setting evf_mode back to 0 stops frames again. The cap of 10 keeps a
// body that never warms up from looping forever.
TEST_F(VirtualPhotos, LiveViewFailsTwoOrThreeTimesAfterStartingThenSendsFrames) {
  std::vector<std::byte> frame;
  EXPECT_EQ(rig.live_frame(frame), sdk_code::object_notready) << "live view is off";
  rig.start_live_view();
  int failures = 0;
  while (rig.live_frame(frame) == sdk_code::object_notready && failures < 10) ++failures;
  EXPECT_GE(failures, 2);
  EXPECT_LE(failures, 3);
  EXPECT_EQ(rig.live_frame(frame), sdk_code::ok);
  rig.set(property::evf_mode, 0);
  EXPECT_EQ(rig.live_frame(frame), sdk_code::object_notready);
}

// One fixed sequence: a shot, a white-balance change, a shot, a live frame, and another shot,
// giving four byte buffers.
std::vector<std::vector<std::byte>> session_bytes(std::uint64_t seed) {
  Json scene = small_photos;
  scene["seed"] = seed;
  VirtualRig rig(fresh_folder("virtual-seed"), scene);
  rig.connect();
  std::vector<std::vector<std::byte>> bytes;
  bytes.push_back(rig.shoot());
  rig.set(property::white_balance, 0);
  bytes.push_back(rig.shoot());
  rig.start_live_view();
  bytes.push_back(rig.next_live_frame());
  bytes.push_back(rig.shoot());
  return bytes;
}

// The same seed must reproduce every buffer; seed 8 must differ from seed 7 at every one of the
// four steps.
TEST(VirtualSeed, TheSameSeedAndStepsGiveTheSameBytes) {
  const auto first = session_bytes(7);
  EXPECT_EQ(session_bytes(7), first);
  const auto other = session_bytes(8);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(other[i], first[i]) << i;
}

// The scene is rewritten with "plugged": false and one pump must raise a single shutdown event.
// The shot released just before is never sent. Reads, writes and release then answer
// body_disconnected, and the camera list is empty. After the normal scene is restored, a fresh
// connect reads the default ISO 72 and can shoot, while the old camera ref still cannot open a
// session.
TEST(VirtualPlug, UnpluggingAnnouncesShutdownThenAnswersAsALostCameraUntilPluggedBackIn) {
  VirtualRig rig(fresh_folder("virtual-plug"), small_photos);
  rig.connect();
  ASSERT_EQ(rig.release(), sdk_code::ok);
  Json unplugged = small_photos;
  unplugged["plugged"] = false;
  rig.set_scene(unplugged);
  rig.pump();
  EXPECT_EQ(rig.state_events, std::vector<std::uint32_t>{state_event_shutdown});
  EXPECT_TRUE(rig.collect(2s).empty()) << "the unsent photo is gone";
  EXPECT_EQ(rig.read(property::iso), std::nullopt);
  std::uint32_t iso = 0;
  EXPECT_EQ(rig.sdk->EdsGetPropertyData(rig.camera, property::iso, 0,
                                        std::as_writable_bytes(std::span(&iso, 1))),
            body_disconnected);
  EXPECT_EQ(rig.release(), body_disconnected);
  RawRef list = RawRef::null;
  std::int32_t count = -1;
  ASSERT_EQ(rig.sdk->EdsGetCameraList(list), sdk_code::ok);
  ASSERT_EQ(rig.sdk->EdsGetChildCount(list, count), sdk_code::ok);
  EXPECT_EQ(count, 0);
  rig.sdk->EdsRelease(list);
  const RawRef old_body = rig.camera;

  rig.set_scene(small_photos);
  rig.connect();
  EXPECT_EQ(rig.read(property::iso), 72u);
  EXPECT_EQ(rig.sdk->EdsOpenSession(old_body), body_disconnected);
  EXPECT_FALSE(rig.shoot().empty());
}

}  // namespace
}  // namespace kestrane::camera::testing
