/*
 * Downloads one live-view image into an in-memory stream and copies its bytes into the shared
 * latest-frame store. Each SDK object is held in an SdkRef, so any early return releases whatever
 * was created so far.
 */
#include "camera/live_view_frame.hpp"

#include "camera/stream_bytes.hpp"

namespace kestrane::camera {

void fetch_live_view_frame(CameraContext& context, RawRef camera) {
  CameraSdk& sdk = context.sdk;
  RawRef raw = RawRef::null;
  if (sdk.EdsCreateMemoryStream(0, raw) != sdk_code::ok) return;
  const SdkRef stream(sdk, raw);
  // Cleared before reuse, so the image reference is never mistaken for the stream reference
  // already handed to its SdkRef.
  raw = RawRef::null;
  if (sdk.EdsCreateEvfImageRef(stream.get(), raw) != sdk_code::ok) return;
  // Declared after the stream, so the image is released first.
  const SdkRef image(sdk, raw);
  if (sdk.EdsDownloadEvfImage(camera, image.get()) != sdk_code::ok) return;
  if (auto frame = copy_stream_bytes(sdk, stream.get())) {
    context.stores.latest_live_frame.replace(std::move(*frame));
  }
}

}  // namespace kestrane::camera
