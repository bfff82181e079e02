#pragma once

#include <atomic>
#include <cstdint>

#include "camera/sdk.hpp"
#include "camera/stores.hpp"

namespace kestrane::camera {

// The body's shutdown event marks it lost; the camera thread's loop closes the
// session on its next turn.
SdkError on_camera_state_event(std::atomic<bool>& camera_lost, std::uint32_t event,
                               std::uint32_t parameter);

// A transfer request queues its item for the shot that waits for it; any other
// event's item is given back at once.
SdkError on_object_event(CameraSdk& sdk, TransferQueue& queue, std::uint32_t event, RawRef item);

// Ends every queued transfer nobody is waiting for.
void cancel_queued_transfers(CameraSdk& sdk, TransferQueue& queue);

}  // namespace kestrane::camera
