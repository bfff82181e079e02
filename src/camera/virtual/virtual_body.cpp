/*
 * Simulates the camera body. Its entry points read the scene file again first, property reads and
 * writes go through properties_, and a shutter release queues file-transfer events on a deque kept
 * sorted by due time, which pump drains. Random draws and rendering come from generators seeded by
 * the scene and are rebuilt only when the seed changes, so a scene replays the same shots. An
 * unplug in the scene raises the connection number and drops queued events.
 */
#include "camera/virtual/virtual_body.hpp"

#include <algorithm>
#include <chrono>

#include "camera/virtual/exposure.hpp"
#include "camera/virtual/shot_exif.hpp"

namespace kestrane::camera {

namespace {

constexpr double shot_jitter_stops = 0.03;
constexpr double auto_wb_error_mireds = 8;
constexpr double shortest_shot_delay_s = 0.3;
constexpr double longest_shot_delay_s = 0.8;
constexpr std::size_t raw_file_size = 64 * 1024;

Duration seconds(double value) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

// A stand-in for a RAW file: an ISO media header, then nothing a JPEG reader
// would take.
std::vector<std::byte> raw_file() {
  std::vector<std::byte> bytes(raw_file_size, std::byte{0});
  const char header[] =
      "\0\0\0\x18"
      "ftypcrx \0\0\0\x01"
      "crx isom";
  // sizeof counts the literal's closing null, which the -1 drops; the zero bytes inside the
  // literal are still copied.
  std::transform(header, header + sizeof header - 1, bytes.begin(),
                 [](char c) { return static_cast<std::byte>(c); });
  return bytes;
}

// The photo spans 0..1 of itself; the wider live frame shows as much again
// on each side as its extra width allows.
FrameLayout live_layout() {
  const double photo_aspect = 4.0 / 3;
  const double live_aspect = static_cast<double>(live_view_width) / live_view_height;
  // 960 / 640 = 1.5 against 4/3 gives a ratio of 1.125, and half of the extra 0.125 is 0.0625 per
  // side, so the live frame spans -0.0625 to 1.0625.
  const double spare = (live_aspect / photo_aspect - 1) / 2;
  return {live_view_width, live_view_height, -spare, 1 + spare};
}

}  // namespace

VirtualBody::VirtualBody(Clock& clock, SceneFile scene)
    : clock_(clock), scene_(std::move(scene)), properties_(scene_.scene()) {
  // Taken now so that the first refresh reacts only to a change of the cable.
  was_plugged_ = plugged();
  reseed();
}

void VirtualBody::reseed() {
  seed_ = scene().seed;
  random_ = std::make_unique<BodyRandom>(seed_);
  renderer_ = std::make_unique<FrameRenderer>(seed_);
}

void VirtualBody::refresh_scene() {
  if (!scene_.refresh()) return;
  // Other scene edits keep the random sequence going; only a new seed restarts it.
  if (scene().seed != seed_) reseed();
  // Only the change from plugged to unplugged acts, so refreshing while unplugged does not queue
  // more shutdowns.
  if (was_plugged_ && !plugged()) {
    ++connection_;
    session_open = false;
    events_.clear();
    live_view_was_on_ = false;
    // Queued after the clear and due now, so the next pump delivers the shutdown and nothing
    // older.
    queue(clock_.now(), {true, state_event_shutdown, {}});
  }
  was_plugged_ = plugged();
}

SdkError VirtualBody::read(PropertyId id, std::span<std::byte> out) const {
  return properties_.read(id, out, scene());
}

SdkError VirtualBody::describe(PropertyId id, PropertyDesc& desc) const {
  return properties_.describe(id, desc, scene());
}

SdkError VirtualBody::write(PropertyId id, std::span<const std::byte> value) {
  if (busy_until_ && clock_.now() < *busy_until_) return sdk_code::device_busy;
  const SdkError code = properties_.write(id, value, scene());
  // A write may switch live view on, which starts its count of not-ready frames.
  note_live_view();
  return code;
}

void VirtualBody::note_live_view() {
  const bool on = properties_.actual().live_view_on();
  // Only at the moment live view turns on are the next few frames set to fail, 2 plus a draw from
  // random_->below(2).
  if (on && !live_view_was_on_) live_view_failures_left_ = 2 + static_cast<int>(random_->below(2));
  live_view_was_on_ = on;
}

void VirtualBody::queue(TimePoint due, BodyEvent event) {
  // upper_bound puts a new event after those with the same due time, so events due together leave
  // in the order they were queued, RAW before JPEG.
  const auto after = std::ranges::upper_bound(events_, due, {}, &Timed::due);
  events_.insert(after, {due, std::move(event)});
}

SdkError VirtualBody::release_shutter() {
  refresh_scene();
  if (!plugged()) return body_disconnected;
  const TimePoint now = clock_.now();
  if (busy_until_ && now < *busy_until_) return sdk_code::device_busy;
  busy_until_ = now + std::chrono::milliseconds(scene().busy_ms);
  ++shots_;
  const TimePoint due =
      now + seconds(random_->uniform(shortest_shot_delay_s, longest_shot_delay_s));
  // Numbers wrap from 9999 back to 1: shot 10000 gives "IMG_0001", and shot 42 gives "IMG_0042".
  std::string stem = std::to_string((shots_ - 1) % 9999 + 1);
  stem = "IMG_" + std::string(4 - stem.size(), '0') + stem;
  const FilesSent files = scene().files;
  if (files == FilesSent::raw || files == FilesSent::raw_and_jpeg) {
    auto bytes = std::make_shared<const std::vector<std::byte>>(raw_file());
    queue(due, {false, object_event_transfer_request, {stem + ".CR3", std::move(bytes)}});
  }
  if (files == FilesSent::jpeg || files == FilesSent::raw_and_jpeg) {
    // The JPEG is rendered at release time, not when its event falls due.
    auto bytes = std::make_shared<const std::vector<std::byte>>(take_photo());
    queue(due, {false, object_event_transfer_request, {stem + ".JPG", std::move(bytes)}});
  }
  return sdk_code::ok;
}

std::vector<std::byte> VirtualBody::take_photo() {
  const Scene& now = scene();
  const BodySettings& settings = properties_.actual();
  ExposureInput input;
  // The draws come in a fixed order (jitter, white-balance error, then the renderer's), so one
  // seed gives the same photo.
  input.jitter_stops = random_->uniform(-shot_jitter_stops, shot_jitter_stops);
  input.auto_wb_error = random_->uniform(-auto_wb_error_mireds, auto_wb_error_mireds);
  const Exposure exposure = expose(now, settings, input);
  const int width = now.photo_width;
  const int height = now.photo_height();
  renderer_->render({width, height, 0, 1}, now.card, exposure.white, *random_, pixels_);

  ShotRecord record;
  record.model = now.product_name;
  // The live-view ISO is used only once a live-view frame has actually been drawn.
  const bool live_iso = now.exif_iso_from_live_view && live_view_iso_;
  record.iso_speed = iso_speed(live_iso ? *live_view_iso_ : exposure.iso_code);
  record.wb_mode = exposure.wb_mode;
  record.kelvin = exposure.kelvin;
  record.shift_ab = settings.shift_ab;
  record.shift_gm = settings.shift_gm;
  record.processing_info = now.exif_processing_info;
  record.big_endian = now.exif_big_endian;
  record.width = width;
  record.height = height;
  return encoder_.encode(pixels_, width, height, exif_segment(record));
}

SdkError VirtualBody::live_view_frame(std::vector<std::byte>& jpeg) {
  refresh_scene();
  if (!plugged()) return body_disconnected;
  note_live_view();
  if (!live_view_was_on_) return sdk_code::object_notready;
  if (live_view_failures_left_ > 0) {
    --live_view_failures_left_;
    return sdk_code::object_notready;
  }
  const BodySettings& settings = properties_.actual();
  // Kept for photos whose EXIF takes its ISO from live view.
  live_view_iso_ = settings.iso;
  ExposureInput input;
  input.photo = false;
  input.auto_wb_error = random_->uniform(-auto_wb_error_mireds, auto_wb_error_mireds);
  const Exposure exposure = expose(scene(), settings, input);
  renderer_->render(live_layout(), scene().card, exposure.white, *random_, pixels_);
  jpeg = encoder_.encode(pixels_, live_view_width, live_view_height, {});
  return jpeg.empty() ? sdk_code::object_notready : sdk_code::ok;
}

std::vector<BodyEvent> VirtualBody::pump() {
  refresh_scene();
  properties_.pump();
  std::vector<BodyEvent> due;
  const TimePoint now = clock_.now();
  // The queue is sorted, so draining stops at the first event that is not yet due.
  while (!events_.empty() && events_.front().due <= now) {
    due.push_back(std::move(events_.front().event));
    events_.pop_front();
  }
  return due;
}

}  // namespace kestrane::camera
