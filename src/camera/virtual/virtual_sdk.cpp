/*
 * Serves the camera SDK interface from one VirtualBody. Every handle is a RawRef from a rising
 * counter that keys a map of variants, so each use checks the handle's kind, and a released handle
 * is simply absent. Camera and file handles record the body's connection number when they are
 * minted; after an unplug that number moves on, and they answer as disconnected.
 */
#include "camera/virtual/virtual_sdk.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <variant>
#include <vector>

#include "camera/virtual/virtual_body.hpp"

namespace kestrane::camera {

namespace {

struct CameraList {
  // Whether the body was plugged when the list was taken; it does not follow later unplugs.
  bool holds_body;
};
struct Body {
  std::uint64_t connection;
};
struct Item {
  std::uint64_t connection;
  CameraFile file;
};
struct Stream {
  std::vector<std::byte> bytes;
};
struct EvfImage {
  // Holds the stream's handle, not its bytes; once the stream is released, this image can no
  // longer download.
  RawRef stream;
};
using Object = std::variant<CameraList, Body, Item, Stream, EvfImage>;

class VirtualSdk final : public CameraSdk {
 public:
  explicit VirtualSdk(VirtualSdkOptions options)
      : clock_(std::move(options.clock)),
        body_(*clock_, SceneFile(std::move(options.scene_file), std::move(options.report))) {}

  SdkError EdsInitializeSDK() override { return sdk_code::ok; }

  SdkError EdsGetCameraList(RawRef& list) override {
    // Reading the scene first lets an unplugged scene give an empty list.
    body_.refresh_scene();
    list = mint(CameraList{body_.plugged()});
    return sdk_code::ok;
  }

  SdkError EdsGetChildCount(RawRef list, std::int32_t& count) override {
    const auto* found = find<CameraList>(list);
    if (!found) return sdk_code::not_supported;
    count = found->holds_body ? 1 : 0;
    return sdk_code::ok;
  }

  SdkError EdsGetChildAtIndex(RawRef list, std::int32_t index, RawRef& child) override {
    const auto* found = find<CameraList>(list);
    if (!found || !found->holds_body || index != 0) return sdk_code::not_supported;
    // Each call mints a fresh handle stamped with the current connection.
    child = mint(Body{body_.connection()});
    return sdk_code::ok;
  }

  SdkError EdsOpenSession(RawRef camera) override {
    // Needs a current body but no open session; the session flag lives on the body, so every
    // handle to it shares that flag.
    if (const SdkError code = check_body(camera)) return code;
    body_.session_open = true;
    return sdk_code::ok;
  }

  SdkError EdsCloseSession(RawRef camera) override {
    if (const SdkError code = check_body(camera)) return code;
    body_.session_open = false;
    return sdk_code::ok;
  }

  SdkError EdsGetPropertyData(RawRef ref, PropertyId id, std::int32_t,
                              std::span<std::byte> out) override {
    if (const SdkError code = check_session(ref)) return code;
    return body_.read(id, out);
  }

  SdkError EdsSetPropertyData(RawRef ref, PropertyId id, std::int32_t,
                              std::span<const std::byte> value) override {
    if (const SdkError code = check_session(ref)) return code;
    return body_.write(id, value);
  }

  SdkError EdsGetPropertyDesc(RawRef ref, PropertyId id, PropertyDesc& desc) override {
    if (const SdkError code = check_session(ref)) return code;
    return body_.describe(id, desc);
  }

  SdkError EdsSendCommand(RawRef camera, std::uint32_t command, std::int32_t) override {
    if (const SdkError code = check_session(camera)) return code;
    if (command != command_take_picture) return sdk_code::not_supported;
    return body_.release_shutter();
  }

  // Capacity is accepted and ignored once the session checks pass.
  SdkError EdsSetCapacity(RawRef camera, Capacity) override { return check_session(camera); }

  SdkError EdsSetObjectEventHandler(RawRef camera, std::uint32_t event,
                                    ObjectEventHandler handler) override {
    if (const SdkError code = check_session(camera)) return code;
    if (event != object_event_all) return sdk_code::not_supported;
    // Replaces any earlier handler.
    object_handler_ = std::move(handler);
    return sdk_code::ok;
  }

  SdkError EdsSetCameraStateEventHandler(RawRef camera, std::uint32_t event,
                                         StateEventHandler handler) override {
    if (const SdkError code = check_session(camera)) return code;
    if (event != state_event_shutdown) return sdk_code::not_supported;
    state_handler_ = std::move(handler);
    return sdk_code::ok;
  }

  // The only place the handlers run, on whichever thread pumps.
  SdkError EdsGetEvent() override {
    // An event whose handler is not set is lost, since pump has already taken it off the queue.
    for (BodyEvent& event : body_.pump()) {
      if (event.state) {
        if (state_handler_) state_handler_(event.code, 0);
      } else if (object_handler_) {
        // Each transfer request mints a new item tied to the current connection.
        object_handler_(event.code, mint(Item{body_.connection(), std::move(event.file)}));
      }
    }
    return sdk_code::ok;
  }

  SdkError EdsGetDirectoryItemInfo(RawRef item, DirectoryItemInfo& info) override {
    const Item* found = live_item(item);
    if (!found) return item_error(item);
    // Zeroing first leaves a terminating null, since at most size - 1 name bytes are copied; a
    // longer name is cut.
    info = {};
    info.size = found->file.bytes->size();
    const std::string& name = found->file.name;
    std::copy_n(name.begin(), std::min(name.size(), info.file_name.size() - 1),
                info.file_name.begin());
    return sdk_code::ok;
  }

  SdkError EdsCreateMemoryStream(std::uint64_t size, RawRef& stream) override {
    Stream created;
    // Only capacity is reserved; the stream starts empty.
    created.bytes.reserve(size);
    stream = mint(std::move(created));
    return sdk_code::ok;
  }

  SdkError EdsDownload(RawRef item, std::uint64_t size, RawRef stream) override {
    const Item* found = live_item(item);
    if (!found) return item_error(item);
    Stream* target = find<Stream>(stream);
    // The requested size must equal the file's size; the bytes are copied, so the item's shared
    // buffer stays as it was.
    if (!target || size != found->file.bytes->size()) return value_refused;
    target->bytes = *found->file.bytes;
    return sdk_code::ok;
  }

  SdkError EdsDownloadComplete(RawRef item) override {
    // Neither call frees the item; only EdsRelease does.
    return live_item(item) ? sdk_code::ok : item_error(item);
  }
  SdkError EdsDownloadCancel(RawRef item) override {
    return live_item(item) ? sdk_code::ok : item_error(item);
  }

  SdkError EdsGetPointer(RawRef stream, const std::byte*& bytes) override {
    const Stream* found = find<Stream>(stream);
    if (!found) return sdk_code::not_supported;
    // The pointer lasts only until the stream's bytes change, as they do when the next live-view
    // download replaces them.
    bytes = found->bytes.data();
    return sdk_code::ok;
  }

  SdkError EdsGetLength(RawRef stream, std::uint64_t& length) override {
    const Stream* found = find<Stream>(stream);
    if (!found) return sdk_code::not_supported;
    length = found->bytes.size();
    return sdk_code::ok;
  }

  SdkError EdsCreateEvfImageRef(RawRef stream, RawRef& image) override {
    if (!find<Stream>(stream)) return sdk_code::not_supported;
    image = mint(EvfImage{stream});
    return sdk_code::ok;
  }

  SdkError EdsDownloadEvfImage(RawRef camera, RawRef image) override {
    if (const SdkError code = check_session(camera)) return code;
    const EvfImage* found = find<EvfImage>(image);
    Stream* stream = found ? find<Stream>(found->stream) : nullptr;
    if (!stream) return sdk_code::not_supported;
    // The frame is written straight into the stream's bytes.
    return body_.live_view_frame(stream->bytes);
  }

  SdkError EdsRelease(RawRef ref) override {
    // Every kind of handle is released the same way; an unknown or already released handle gives
    // not_supported.
    return objects_.erase(ref) == 1 ? sdk_code::ok : sdk_code::not_supported;
  }

 private:
  RawRef mint(Object object) {
    // The pre-increment starts handles at 1, so 0 is never handed out, and no handle is used
    // twice.
    const auto ref = static_cast<RawRef>(++last_ref_);
    objects_.emplace(ref, std::move(object));
    return ref;
  }

  template <typename T>
  T* find(RawRef ref) {
    const auto found = objects_.find(ref);
    // A handle of another kind gives null, just as an unknown one does.
    return found == objects_.end() ? nullptr : std::get_if<T>(&found->second);
  }

  // A body from before the cable was pulled answers as a lost camera.
  SdkError check_body(RawRef camera) {
    const Body* body = find<Body>(camera);
    if (!body) return sdk_code::not_supported;
    // Refreshed first, so an unplug in the scene is seen on this very call.
    body_.refresh_scene();
    return body->connection == body_.connection() && body_.plugged() ? sdk_code::ok
                                                                     : body_disconnected;
  }

  SdkError check_session(RawRef camera) {
    if (const SdkError code = check_body(camera)) return code;
    return body_.session_open ? sdk_code::ok : sdk_code::not_supported;
  }

  const Item* live_item(RawRef ref) {
    const Item* item = find<Item>(ref);
    // Items from an earlier connection, and any item while the body is unplugged, count as dead.
    return item && item->connection == body_.connection() && body_.plugged() ? item : nullptr;
  }

  SdkError item_error(RawRef ref) {
    // A known item that is no longer live answers disconnected; a handle that is not an item at
    // all answers not_supported.
    return find<Item>(ref) ? body_disconnected : sdk_code::not_supported;
  }

  std::shared_ptr<Clock> clock_;
  VirtualBody body_;
  std::map<RawRef, Object> objects_;
  std::uintptr_t last_ref_ = 0;
  ObjectEventHandler object_handler_;
  StateEventHandler state_handler_;
};

}  // namespace

std::shared_ptr<CameraSdk> make_virtual_camera_sdk(VirtualSdkOptions options) {
  return std::make_shared<VirtualSdk>(std::move(options));
}

std::shared_ptr<CameraSdk> make_virtual_camera_sdk() {
  // Default wiring: the steady clock, the scene file named by the environment, and problems
  // written to stderr.
  return make_virtual_camera_sdk(
      {std::make_shared<SteadyClock>(), scene_path_from_environment(), report_scene_problem});
}

}  // namespace kestrane::camera
