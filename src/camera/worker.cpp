/*
 * Runs the camera thread: starts the SDK once, then loops receiving requests with a timeout,
 * handling each on this thread and doing the between-request work of pumping events, closing a
 * lost body's session, cancelling queued transfers and fetching live view. The loop ends only when
 * no request arrived and sending is closed.
 */
#include "camera/worker.hpp"

#include <chrono>

#include "camera/live_view_frame.hpp"
#include "camera/request_handler.hpp"
#include "camera/sdk_events.hpp"
#include "camera/sdk_messages.hpp"
#include "camera/session_requests.hpp"

namespace kestrane::camera {

namespace {

using namespace std::chrono_literals;

// With a session the wait stays short so events and live-view frames keep flowing; without one the
// thread idles longer.
constexpr Duration wait_with_session = 20ms;
constexpr Duration wait_without_session = 500ms;

// References still queued when the thread ends are given back on this thread.
struct TransferQueueDrain {
  TransferQueue& queue;
  // Declared first in run_camera_worker, so it runs after the thread state is destroyed when the
  // loop returns.
  ~TransferQueueDrain() { queue.take_all(); }
};

}  // namespace

void between_requests(CameraThreadState& thread) {
  CameraContext& context = thread.context;
  context.sdk.EdsGetEvent();
  // exchange clears the flag as it reads it, so one loss closes the session once.
  if (context.stores.camera_lost.exchange(false)) {
    // The body is gone: no live-view writes on the way out.
    if (thread.session) thread.session->live_view = false;
    close_camera_session(thread);
  }
  cancel_queued_transfers(context.sdk, context.stores.transfer_queue);
  if (thread.session && thread.session->live_view) {
    fetch_live_view_frame(context, thread.session->camera_ref.get());
  }
}

void run_camera_worker(CameraCore& core, RequestReceiver receiver) {
  TransferQueueDrain drain{core.stores.transfer_queue};
  CameraThreadState thread{
      {*core.sdk, *core.clock, core.stores, core.folders}, *core.iso_recovery, {}, {}};
  if (const SdkError code = core.sdk->EdsInitializeSDK(); code != sdk_code::ok) {
    thread.sdk_start_error =
        sdk_error_message(core.stores.camera_lost, code, "Starting the Canon SDK");
  }
  for (;;) {
    const Duration wait = thread.session ? wait_with_session : wait_without_session;
    RequestChannel::Received received =
        receiver.receive_until(*core.clock, core.clock->now() + wait);
    // A request is handled before the closed check, so requests still queued are served before
    // returning.
    if (received.request) {
      handle_camera_request(std::move(*received.request), thread);
    } else if (received.sending_closed) {
      return;
    }
    // After a failed SDK start requests are still handled, but no events are pumped and no live
    // view is fetched.
    if (!thread.sdk_start_error) between_requests(thread);
  }
}

}  // namespace kestrane::camera
