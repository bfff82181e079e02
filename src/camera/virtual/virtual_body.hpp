#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/clock.hpp"
#include "camera/sdk.hpp"
#include "camera/virtual/body_properties.hpp"
#include "camera/virtual/body_random.hpp"
#include "camera/virtual/frame_renderer.hpp"
#include "camera/virtual/jpeg_encoder.hpp"
#include "camera/virtual/scene_file.hpp"

namespace kestrane::camera {

// What the body answers while its cable is out.
inline constexpr SdkError body_disconnected = 0x61;

inline constexpr int live_view_width = 960;
inline constexpr int live_view_height = 640;

// A file on the body's card, announced for transfer.
struct CameraFile {
  std::string name;
  std::shared_ptr<const std::vector<std::byte>> bytes;
};

// Something the body tells the program inside the event pump.
struct BodyEvent {
  bool state = false;  // a state event; otherwise a file asking for transfer
  std::uint32_t code = 0;
  CameraFile file;
};

// The simulated camera: its settings, its shutter and card, its live view and
// the scene in front of it. All its time comes from `clock` and all its
// chance from a generator seeded by the scene.
class VirtualBody {
 public:
  VirtualBody(Clock& clock, SceneFile scene);

  // Reads the scene file again if it changed; an unplugged cable ends the
  // session, drops what was not yet sent and announces the shutdown.
  void refresh_scene();
  const Scene& scene() const { return scene_.scene(); }
  bool plugged() const { return scene().plugged; }
  // Changes at every unplug, so references from before it stay dead.
  std::uint64_t connection() const { return connection_; }

  bool session_open = false;

  SdkError read(PropertyId id, std::span<std::byte> out) const;
  SdkError write(PropertyId id, std::span<const std::byte> value);
  SdkError describe(PropertyId id, PropertyDesc& desc) const;

  SdkError release_shutter();
  // One live-view JPEG, or "not ready" while live view is off or starting.
  SdkError live_view_frame(std::vector<std::byte>& jpeg);
  // Called by the event pump: property reads catch up, and the events whose
  // time has come are handed over in order.
  std::vector<BodyEvent> pump();

 private:
  struct Timed {
    TimePoint due;
    BodyEvent event;
  };

  void reseed();
  void queue(TimePoint due, BodyEvent event);
  void note_live_view();
  std::vector<std::byte> take_photo();

  Clock& clock_;
  SceneFile scene_;
  std::uint64_t seed_ = 0;
  std::unique_ptr<BodyRandom> random_;
  std::unique_ptr<FrameRenderer> renderer_;
  JpegEncoder encoder_;
  std::vector<unsigned char> pixels_;
  BodyProperties properties_;
  std::uint64_t connection_ = 0;
  bool was_plugged_ = true;
  std::optional<TimePoint> busy_until_;
  int shots_ = 0;
  std::deque<Timed> events_;
  bool live_view_was_on_ = false;
  int live_view_failures_left_ = 0;
  std::optional<std::uint32_t> live_view_iso_;
};

}  // namespace kestrane::camera
