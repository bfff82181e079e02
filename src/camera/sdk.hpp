#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kestrane::camera {

// 0 is success; anything else is the SDK's own code.
using SdkError = std::uint32_t;
using PropertyId = std::uint32_t;

// An SDK object (camera list, body, directory item, stream, live-view image).
// The holder gives it back with EdsRelease; SdkRef does that for it.
enum class RawRef : std::uintptr_t { null = 0 };

namespace sdk_code {
inline constexpr SdkError ok = 0x00;
inline constexpr SdkError not_supported = 0x07;
inline constexpr SdkError device_busy = 0x81;
inline constexpr SdkError object_notready = 0x2019;
}  // namespace sdk_code

namespace property {
inline constexpr PropertyId product_name = 0x0002;
inline constexpr PropertyId save_to = 0x000B;
inline constexpr PropertyId white_balance = 0x0106;
inline constexpr PropertyId color_temperature = 0x0107;
inline constexpr PropertyId wb_shift = 0x0108;
inline constexpr PropertyId ae_mode = 0x0400;
inline constexpr PropertyId iso = 0x0402;
inline constexpr PropertyId aperture = 0x0405;
inline constexpr PropertyId shutter = 0x0406;
inline constexpr PropertyId exposure_compensation = 0x0407;
inline constexpr PropertyId evf_output_device = 0x0500;
inline constexpr PropertyId evf_mode = 0x0501;
}  // namespace property

inline constexpr std::size_t product_name_size = 256;
inline constexpr std::size_t file_name_size = 256;
inline constexpr std::size_t max_desc_values = 128;

inline constexpr std::uint32_t object_event_all = 0x200;
inline constexpr std::uint32_t object_event_transfer_request = 0x208;
inline constexpr std::uint32_t state_event_shutdown = 0x301;
inline constexpr std::uint32_t command_take_picture = 0;

// Values of the live-view properties.
inline constexpr std::uint32_t evf_mode_off = 0;
inline constexpr std::uint32_t evf_mode_on = 1;
inline constexpr std::uint32_t evf_output_camera = 1;
inline constexpr std::uint32_t evf_output_computer = 2;

// The SDK fills this record; a misbehaving body may report any count, so
// readers clamp it to the array.
struct PropertyDesc {
  std::int32_t form = 0;
  std::int32_t access = 0;
  std::int32_t num_elements = 0;
  std::array<std::int32_t, max_desc_values> values{};
};

struct Capacity {
  std::int32_t number_of_free_clusters = 0;
  std::int32_t bytes_per_sector = 0;
  bool reset = false;
};

// Only the size and the name are used; the name need not be NUL-terminated.
struct DirectoryItemInfo {
  std::uint64_t size = 0;
  std::array<char, file_name_size> file_name{};
};

// Called inside EdsGetEvent on the thread that pumps it. The closures carry
// what the SDK's context pointer would.
using ObjectEventHandler = std::function<SdkError(std::uint32_t event, RawRef item)>;
using StateEventHandler = std::function<SdkError(std::uint32_t event, std::uint32_t parameter)>;

// The camera SDK's operations, one method each, as the camera thread uses them.
// Out values are valid only when the call returns 0. Only the camera thread
// calls any of them.
class CameraSdk {
 public:
  virtual ~CameraSdk() = default;

  virtual SdkError EdsInitializeSDK() = 0;
  virtual SdkError EdsGetCameraList(RawRef& list) = 0;
  virtual SdkError EdsGetChildCount(RawRef list, std::int32_t& count) = 0;
  virtual SdkError EdsGetChildAtIndex(RawRef list, std::int32_t index, RawRef& child) = 0;
  virtual SdkError EdsOpenSession(RawRef camera) = 0;
  virtual SdkError EdsCloseSession(RawRef camera) = 0;
  virtual SdkError EdsGetPropertyData(RawRef ref, PropertyId id, std::int32_t param,
                                      std::span<std::byte> out) = 0;
  virtual SdkError EdsSetPropertyData(RawRef ref, PropertyId id, std::int32_t param,
                                      std::span<const std::byte> value) = 0;
  virtual SdkError EdsGetPropertyDesc(RawRef ref, PropertyId id, PropertyDesc& desc) = 0;
  virtual SdkError EdsSendCommand(RawRef camera, std::uint32_t command, std::int32_t param) = 0;
  virtual SdkError EdsSetCapacity(RawRef camera, Capacity capacity) = 0;
  virtual SdkError EdsSetObjectEventHandler(RawRef camera, std::uint32_t event,
                                            ObjectEventHandler handler) = 0;
  virtual SdkError EdsSetCameraStateEventHandler(RawRef camera, std::uint32_t event,
                                                 StateEventHandler handler) = 0;
  virtual SdkError EdsGetEvent() = 0;
  virtual SdkError EdsGetDirectoryItemInfo(RawRef item, DirectoryItemInfo& info) = 0;
  virtual SdkError EdsCreateMemoryStream(std::uint64_t size, RawRef& stream) = 0;
  virtual SdkError EdsDownload(RawRef item, std::uint64_t size, RawRef stream) = 0;
  virtual SdkError EdsDownloadComplete(RawRef item) = 0;
  virtual SdkError EdsDownloadCancel(RawRef item) = 0;
  virtual SdkError EdsGetPointer(RawRef stream, const std::byte*& bytes) = 0;
  virtual SdkError EdsGetLength(RawRef stream, std::uint64_t& length) = 0;
  virtual SdkError EdsCreateEvfImageRef(RawRef stream, RawRef& image) = 0;
  virtual SdkError EdsDownloadEvfImage(RawRef camera, RawRef image) = 0;
  virtual SdkError EdsRelease(RawRef ref) = 0;
};

}  // namespace kestrane::camera
