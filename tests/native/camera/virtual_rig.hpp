#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/sdk.hpp"
#include "common/json.hpp"
#include "fake_clock.hpp"

namespace kestrane::camera::testing {

// A folder of its own under the test's temporary folder, empty.
std::filesystem::path fresh_folder(const std::string& name);

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};
// Throws when the bytes are not a JPEG libturbojpeg can read.
Picture decode_jpeg(const std::vector<std::byte>& jpeg);

struct MeanColour {
  double r = 0;
  double g = 0;
  double b = 0;
};
// The mean of the middle of a picture, a tenth of its width across.
MeanColour centre_mean(const Picture& picture);

// A file the body sent, as the camera thread would have downloaded it.
struct SentFile {
  std::string name;
  std::vector<std::byte> bytes;
};

// The simulated body behind CameraSdk on a fake clock, with its scene file in
// a folder of its own, driven the way the camera thread drives a body.
class VirtualRig {
 public:
  // The scene file holds `scene` before the body starts.
  VirtualRig(const std::filesystem::path& folder, const Json& scene);

  void connect();
  // Rewrites the scene file with a modification time of its own.
  void set_scene(const Json& scene);
  void pump(int times = 1);

  SdkError write(PropertyId id, std::uint32_t value);
  SdkError write_shift(std::int32_t ab, std::int32_t gm);
  // Waits out busy answers as the camera thread does, then lets reads catch up.
  void set(PropertyId id, std::uint32_t value);
  void set_shift(std::int32_t ab, std::int32_t gm);
  std::optional<std::uint32_t> read(PropertyId id);
  std::vector<std::int32_t> offered(PropertyId id);

  // Calls again while the body answers busy, pumping in between.
  SdkError until_not_busy(const std::function<SdkError()>& call);
  SdkError release();
  // Pumps up to `limit` of body time, downloading every JPEG announced and
  // cancelling every other file, and gives back what arrived in order (the
  // JPEGs with their bytes, the rest with none).
  std::vector<SentFile> collect(Duration limit);
  // The one JPEG of a shot, waiting out a busy body first.
  std::vector<std::byte> shoot();
  SdkError live_frame(std::vector<std::byte>& jpeg);
  void start_live_view();
  std::vector<std::byte> next_live_frame();

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<CameraSdk> sdk;
  RawRef camera = RawRef::null;
  std::vector<RawRef> items;
  std::vector<std::uint32_t> state_events;
  std::vector<std::string> reports;

 private:
  std::filesystem::path scene_path_;
  int scene_writes_ = 0;
};

}  // namespace kestrane::camera::testing
