/*
 * SDK event callbacks that run inside EdsGetEvent: one flags a lost body, another queues transfer
 * items. The cancel helper drains that queue.
 */
#include "camera/sdk_events.hpp"

namespace kestrane::camera {

SdkError on_camera_state_event(std::atomic<bool>& camera_lost, std::uint32_t event, std::uint32_t) {
  if (event == state_event_shutdown) camera_lost = true;
  return sdk_code::ok;
}

SdkError on_object_event(CameraSdk& sdk, TransferQueue& queue, std::uint32_t event, RawRef item) {
  // The item is wrapped at once, so for any other event it is released when owned goes out of
  // scope; a null item is never queued.
  SdkRef owned(sdk, item);
  if (event == object_event_transfer_request && owned) queue.push(std::move(owned));
  return sdk_code::ok;
}

void cancel_queued_transfers(CameraSdk& sdk, TransferQueue& queue) {
  for (SdkRef& item : queue.take_all()) {
    sdk.EdsDownloadCancel(item.get());
    // Each item is released right after its cancel, inside the loop.
    item.reset();
  }
}

}  // namespace kestrane::camera
