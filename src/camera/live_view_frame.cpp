#include "camera/live_view_frame.hpp"

namespace kestrane::camera {

void fetch_live_view_frame(CameraContext& context, RawRef camera) {
  CameraSdk& sdk = context.sdk;
  RawRef raw = RawRef::null;
  if (sdk.EdsCreateMemoryStream(0, raw) != sdk_code::ok) return;
  const SdkRef stream(sdk, raw);
  raw = RawRef::null;
  if (sdk.EdsCreateEvfImageRef(stream.get(), raw) != sdk_code::ok) return;
  // Declared after the stream, so the image is released first.
  const SdkRef image(sdk, raw);
  if (sdk.EdsDownloadEvfImage(camera, image.get()) != sdk_code::ok) return;
  const std::byte* bytes = nullptr;
  std::uint64_t length = 0;
  if (sdk.EdsGetPointer(stream.get(), bytes) != sdk_code::ok ||
      sdk.EdsGetLength(stream.get(), length) != sdk_code::ok || !bytes || length == 0) {
    return;
  }
  context.stores.latest_live_frame.replace(Bytes(bytes, bytes + length));
}

}  // namespace kestrane::camera
