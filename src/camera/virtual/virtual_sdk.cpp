#include "camera/virtual/virtual_sdk.hpp"

#include <algorithm>
#include <map>

#include "camera/virtual/virtual_body.hpp"

namespace kestrane::camera {

namespace {

enum class Kind { List, Body };

class VirtualSdk final : public CameraSdk {
 public:
  SdkError EdsInitializeSDK() override { return sdk_code::ok; }

  SdkError EdsGetCameraList(RawRef& list) override {
    list = mint(Kind::List);
    return sdk_code::ok;
  }

  SdkError EdsGetChildCount(RawRef list, std::int32_t& count) override {
    if (!is(list, Kind::List)) return sdk_code::not_supported;
    count = 1;
    return sdk_code::ok;
  }

  SdkError EdsGetChildAtIndex(RawRef list, std::int32_t index, RawRef& child) override {
    if (!is(list, Kind::List) || index != 0) return sdk_code::not_supported;
    child = mint(Kind::Body);
    return sdk_code::ok;
  }

  SdkError EdsOpenSession(RawRef camera) override { return set_session(camera, true); }
  SdkError EdsCloseSession(RawRef camera) override { return set_session(camera, false); }

  SdkError EdsGetPropertyData(RawRef ref, PropertyId id, std::int32_t,
                              std::span<std::byte> out) override {
    const auto value = body_.values.find(id);
    if (!in_session(ref) || value == body_.values.end()) return sdk_code::not_supported;
    std::ranges::fill(out, std::byte{0});
    std::copy_n(value->second.begin(), std::min(out.size(), value->second.size()), out.begin());
    return sdk_code::ok;
  }

  SdkError EdsSetPropertyData(RawRef ref, PropertyId id, std::int32_t,
                              std::span<const std::byte> value) override {
    const auto stored = body_.values.find(id);
    if (!in_session(ref) || stored == body_.values.end() || id == property::product_name ||
        value.size() != stored->second.size()) {
      return sdk_code::not_supported;
    }
    stored->second.assign(value.begin(), value.end());
    return sdk_code::ok;
  }

  SdkError EdsGetPropertyDesc(RawRef ref, PropertyId id, PropertyDesc& desc) override {
    const auto choices = body_.choices.find(id);
    if (!in_session(ref) || choices == body_.choices.end()) return sdk_code::not_supported;
    desc = {};
    const auto count = std::min(choices->second.size(), desc.values.size());
    desc.num_elements = static_cast<std::int32_t>(count);
    std::copy_n(choices->second.begin(), count, desc.values.begin());
    return sdk_code::ok;
  }

  SdkError EdsSetCapacity(RawRef camera, Capacity) override {
    return in_session(camera) ? sdk_code::ok : sdk_code::not_supported;
  }
  SdkError EdsSetObjectEventHandler(RawRef camera, std::uint32_t, ObjectEventHandler) override {
    return in_session(camera) ? sdk_code::ok : sdk_code::not_supported;
  }
  SdkError EdsSetCameraStateEventHandler(RawRef camera, std::uint32_t, StateEventHandler) override {
    return in_session(camera) ? sdk_code::ok : sdk_code::not_supported;
  }
  SdkError EdsGetEvent() override { return sdk_code::ok; }

  SdkError EdsRelease(RawRef ref) override {
    return refs_.erase(ref) == 1 ? sdk_code::ok : sdk_code::not_supported;
  }

  // The simulated body takes no photos and streams no live view yet.
  SdkError EdsSendCommand(RawRef, std::uint32_t, std::int32_t) override {
    return sdk_code::not_supported;
  }
  SdkError EdsGetDirectoryItemInfo(RawRef, DirectoryItemInfo&) override {
    return sdk_code::not_supported;
  }
  SdkError EdsCreateMemoryStream(std::uint64_t, RawRef&) override {
    return sdk_code::not_supported;
  }
  SdkError EdsDownload(RawRef, std::uint64_t, RawRef) override { return sdk_code::not_supported; }
  SdkError EdsDownloadComplete(RawRef) override { return sdk_code::not_supported; }
  SdkError EdsDownloadCancel(RawRef) override { return sdk_code::not_supported; }
  SdkError EdsGetPointer(RawRef, const std::byte*&) override { return sdk_code::not_supported; }
  SdkError EdsGetLength(RawRef, std::uint64_t&) override { return sdk_code::not_supported; }
  SdkError EdsCreateEvfImageRef(RawRef, RawRef&) override { return sdk_code::not_supported; }
  SdkError EdsDownloadEvfImage(RawRef, RawRef) override { return sdk_code::not_supported; }

 private:
  RawRef mint(Kind kind) {
    const auto ref = static_cast<RawRef>(++last_ref_);
    refs_.emplace(ref, kind);
    return ref;
  }

  bool is(RawRef ref, Kind kind) const {
    const auto found = refs_.find(ref);
    return found != refs_.end() && found->second == kind;
  }

  bool in_session(RawRef ref) const { return is(ref, Kind::Body) && body_.session_open; }

  SdkError set_session(RawRef camera, bool open) {
    if (!is(camera, Kind::Body)) return sdk_code::not_supported;
    body_.session_open = open;
    return sdk_code::ok;
  }

  VirtualBody body_ = VirtualBody::booth_default();
  std::map<RawRef, Kind> refs_;
  std::uintptr_t last_ref_ = 0;
};

}  // namespace

std::shared_ptr<CameraSdk> make_virtual_camera_sdk() { return std::make_shared<VirtualSdk>(); }

}  // namespace kestrane::camera
