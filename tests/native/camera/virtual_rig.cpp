/*
 * Test helpers, plus a rig that drives the virtual SDK through the same Eds calls a host makes.
 * The scene is written to a JSON file that the SDK is given the path of, and clock is shared with
 * the SDK, so time passes only when tests advance it. connect opens a session and registers
 * handlers that queue transfer requests in items and record state events. pump then advances 20 ms
 * and runs EdsGetEvent, where those handlers fire. collect and shoot turn queued items into
 * downloaded files, and set, read and the live-view helpers wrap the property and EVF calls.
 */
#include "virtual_rig.hpp"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <fstream>
#include <span>
#include <stdexcept>

#include "camera/virtual/virtual_sdk.hpp"

namespace kestrane::camera::testing {

using namespace std::chrono_literals;

namespace {

// Turns any code other than ok into an exception, which Google Test reports as a failure of the
// running test.
void require(SdkError code, const std::string& what) {
  if (code != sdk_code::ok) {
    throw std::runtime_error(what + " failed with SDK code " + std::to_string(code));
  }
}

}  // namespace

// Emptied and recreated under Google Test's temporary directory, so nothing from an earlier run is
// left in it.
std::filesystem::path fresh_folder(const std::string& name) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / ("kestrane-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Throws instead of returning an empty picture; the decoder handle is destroyed before any throw.
Picture decode_jpeg(const std::vector<std::byte>& jpeg) {
  tjhandle decoder = tjInitDecompress();
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  Picture picture;
  int subsampling = 0, colourspace = 0;
  bool read = tjDecompressHeader3(decoder, data, jpeg.size(), &picture.width, &picture.height,
                                  &subsampling, &colourspace) == 0;
  if (read) {
    picture.rgb.resize(3 * static_cast<std::size_t>(picture.width) * picture.height);
    read = tjDecompress2(decoder, data, jpeg.size(), picture.rgb.data(), picture.width, 0,
                         picture.height, TJPF_RGB, 0) == 0;
  }
  tjDestroy(decoder);
  if (!read) throw std::runtime_error("not a readable JPEG");
  return picture;
}

// Averages a square whose side is a tenth of the picture's width, centred on the picture; a width
// of 400 gives a 40×40 square of 1600 pixels.
MeanColour centre_mean(const Picture& picture) {
  const int half = picture.width / 20;
  double sums[3] = {0, 0, 0};
  int count = 0;
  for (int y = picture.height / 2 - half; y < picture.height / 2 + half; ++y) {
    for (int x = picture.width / 2 - half; x < picture.width / 2 + half; ++x) {
      for (int c = 0; c < 3; ++c) sums[c] += picture.rgb[3 * (y * picture.width + x) + c];
      ++count;
    }
  }
  return {sums[0] / count, sums[1] / count, sums[2] / count};
}

// The scene file is written before the SDK is made, so it exists from the start. Problems the SDK
// reports are kept in reports.
VirtualRig::VirtualRig(const std::filesystem::path& folder, const Json& scene)
    : scene_path_(folder / "scene.json") {
  set_scene(scene);
  sdk = make_virtual_camera_sdk(
      {clock, scene_path_, [this](std::string_view problem) { reports.emplace_back(problem); }});
}

void VirtualRig::set_scene(const Json& scene) {
  // Each write stamps the file a further second ahead of the clock's current time. Every rewrite
  // therefore looks newer than the one before, even two made in the same instant, to anything that
  // compares modification times.
  std::ofstream(scene_path_) << scene.dump();
  std::filesystem::last_write_time(scene_path_, std::filesystem::file_time_type::clock::now() +
                                                    std::chrono::seconds(++scene_writes_));
}

// Initialise, take body 0 from the list, open the session, set save_to to 2, then register both
// handlers; any failing step throws. Transfer requests are queued in items for collect; every
// other object event's item is released at once.
void VirtualRig::connect() {
  require(sdk->EdsInitializeSDK(), "starting");
  RawRef list = RawRef::null;
  require(sdk->EdsGetCameraList(list), "listing");
  require(sdk->EdsGetChildAtIndex(list, 0, camera), "opening the camera");
  sdk->EdsRelease(list);
  require(sdk->EdsOpenSession(camera), "opening the session");
  require(write(property::save_to, 2), "setting the save destination");
  require(sdk->EdsSetObjectEventHandler(camera, object_event_all,
                                        [this](std::uint32_t event, RawRef item) {
                                          if (event == object_event_transfer_request) {
                                            items.push_back(item);
                                          } else {
                                            sdk->EdsRelease(item);
                                          }
                                          return sdk_code::ok;
                                        }),
          "registering for object events");
  require(sdk->EdsSetCameraStateEventHandler(camera, state_event_shutdown,
                                             [this](std::uint32_t event, std::uint32_t) {
                                               state_events.push_back(event);
                                               return sdk_code::ok;
                                             }),
          "registering for state events");
}

// Handlers run only inside EdsGetEvent, so this is where queued files and state events appear.
void VirtualRig::pump(int times) {
  for (int i = 0; i < times; ++i) {
    clock->advance(20ms);
    sdk->EdsGetEvent();
  }
}

// Sends the value as its four bytes; the body refuses other sizes.
SdkError VirtualRig::write(PropertyId id, std::uint32_t value) {
  return sdk->EdsSetPropertyData(camera, id, 0, std::as_bytes(std::span(&value, 1)));
}

// Sends the two int32 values (eight bytes) in one write.
SdkError VirtualRig::write_shift(std::int32_t ab, std::int32_t gm) {
  const std::int32_t shift[2] = {ab, gm};
  return sdk->EdsSetPropertyData(camera, property::wb_shift, 0, std::as_bytes(std::span(shift)));
}

// Retries only while the answer is device_busy, pumping 100 ms between tries, for at most 200
// retries (about 20 s of fake time). It returns the last code, which can still be busy.
SdkError VirtualRig::until_not_busy(const std::function<SdkError()>& call) {
  SdkError code = call();
  for (int tries = 0; code == sdk_code::device_busy && tries < 200; ++tries) {
    pump(5);
    code = call();
  }
  return code;
}

// Three pumps after the write cover the two pumps a write needs before reads show it.
void VirtualRig::set(PropertyId id, std::uint32_t value) {
  require(until_not_busy([&] { return write(id, value); }),
          "writing property " + std::to_string(id));
  pump(3);
}

void VirtualRig::set_shift(std::int32_t ab, std::int32_t gm) {
  require(until_not_busy([&] { return write_shift(ab, gm); }), "writing the shift");
  pump(3);
}

// Any code other than ok comes back as nullopt.
std::optional<std::uint32_t> VirtualRig::read(PropertyId id) {
  std::uint32_t value = 0;
  const auto bytes = std::as_writable_bytes(std::span(&value, 1));
  if (sdk->EdsGetPropertyData(camera, id, 0, bytes) != sdk_code::ok) return std::nullopt;
  return value;
}

// Only the first num_elements entries of the description are meaningful.
std::vector<std::int32_t> VirtualRig::offered(PropertyId id) {
  PropertyDesc desc;
  if (sdk->EdsGetPropertyDesc(camera, id, desc) != sdk_code::ok) return {};
  return {desc.values.begin(), desc.values.begin() + desc.num_elements};
}

SdkError VirtualRig::release() { return sdk->EdsSendCommand(camera, command_take_picture, 0); }

// One pump per 20 ms of limit, rounding up, so 300 ms gives 15 pumps and 30 ms gives 2.
// std::exchange empties items before the downloads, so items the handler queues on the next pump
// land in a fresh list. JPGs are downloaded in full and completed; other files are cancelled and
// carry no bytes. Every item is released.
std::vector<SentFile> VirtualRig::collect(Duration limit) {
  std::vector<SentFile> sent;
  for (Duration waited{}; waited < limit; waited += 20ms) {
    pump();
    for (const RawRef item : std::exchange(items, {})) {
      DirectoryItemInfo info;
      require(sdk->EdsGetDirectoryItemInfo(item, info), "reading an item");
      SentFile file{std::string(info.file_name.data()), {}};
      if (file.name.ends_with(".JPG")) {
        RawRef stream = RawRef::null;
        require(sdk->EdsCreateMemoryStream(info.size, stream), "making a stream");
        require(sdk->EdsDownload(item, info.size, stream), "downloading");
        require(sdk->EdsDownloadComplete(item), "completing the download");
        const std::byte* bytes = nullptr;
        std::uint64_t length = 0;
        require(sdk->EdsGetPointer(stream, bytes), "reading the stream");
        require(sdk->EdsGetLength(stream, length), "reading the stream's length");
        file.bytes.assign(bytes, bytes + length);
        sdk->EdsRelease(stream);
      } else {
        require(sdk->EdsDownloadCancel(item), "cancelling");
      }
      sdk->EdsRelease(item);
      sent.push_back(std::move(file));
    }
  }
  return sent;
}

// Returns the first file that has bytes, that is the first JPG within a second; throws if none
// arrives.
std::vector<std::byte> VirtualRig::shoot() {
  require(until_not_busy([this] { return release(); }), "releasing the shutter");
  for (SentFile& file : collect(1s)) {
    if (!file.bytes.empty()) return std::move(file.bytes);
  }
  throw std::runtime_error("the body sent no JPEG");
}

// The frame is copied into jpeg only when the download succeeds, so jpeg keeps its old contents on
// any other code. The image and the stream are released either way.
SdkError VirtualRig::live_frame(std::vector<std::byte>& jpeg) {
  RawRef stream = RawRef::null;
  RawRef image = RawRef::null;
  require(sdk->EdsCreateMemoryStream(0, stream), "making a stream");
  require(sdk->EdsCreateEvfImageRef(stream, image), "making a live-view image");
  const SdkError code = sdk->EdsDownloadEvfImage(camera, image);
  if (code == sdk_code::ok) {
    const std::byte* bytes = nullptr;
    std::uint64_t length = 0;
    require(sdk->EdsGetPointer(stream, bytes), "reading the stream");
    require(sdk->EdsGetLength(stream, length), "reading the stream's length");
    jpeg.assign(bytes, bytes + length);
  }
  sdk->EdsRelease(image);
  sdk->EdsRelease(stream);
  return code;
}

// Goes through set, so busy answers are retried and the body is pumped before returning.
void VirtualRig::start_live_view() {
  set(property::evf_mode, 1);
  set(property::evf_output_device, 2);
}

// Up to ten attempts with three pumps between failures, which covers the body's warm-up failures
// after live view starts.
std::vector<std::byte> VirtualRig::next_live_frame() {
  std::vector<std::byte> jpeg;
  for (int tries = 0; tries < 10; ++tries) {
    if (live_frame(jpeg) == sdk_code::ok) return jpeg;
    pump(3);
  }
  throw std::runtime_error("live view sent no frame");
}

}  // namespace kestrane::camera::testing
