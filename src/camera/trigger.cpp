/*
 * Takes one photo on an open session. count_down keeps SDK events and live view running until the
 * deadline. wait_for_photo then polls the transfer queue that the object-event handler fills,
 * downloads the first JPEG-named item and cancels the rest. The photo is saved before it replaces
 * the latest shot, and every directory item and memory stream is released through an SdkRef on
 * every path.
 */
#include "camera/trigger.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "camera/capture_saving.hpp"
#include "camera/live_view.hpp"
#include "camera/live_view_frame.hpp"
#include "camera/property_ops.hpp"
#include "camera/sdk_events.hpp"
#include "camera/sdk_messages.hpp"
#include "camera/session_requests.hpp"
#include "camera/stream_bytes.hpp"
#include "camera/text.hpp"

namespace kestrane::camera {

namespace {

using namespace std::chrono_literals;

constexpr Duration handover_lead = 2s;
constexpr Duration tick_pause = 20ms;
constexpr Duration transfer_limit = 20s;
constexpr Duration pass_pause = 20ms;

constexpr std::string_view disconnected_text =
    "The camera was disconnected. Reconnect the USB cable.";
constexpr std::string_view raw_only_text =
    "The camera sent only a RAW file. Set its image quality to JPEG (or RAW+JPEG) \u2014 Kestrane "
    "cannot read RAW files.";
constexpr std::string_view never_sent_text =
    "The camera took the photo but never sent it. Check the card door is closed and the camera is "
    "not busy.";

// None when the delay is too long for the clock: the countdown then never ends.
std::optional<TimePoint> countdown_end(TimePoint now, std::uint64_t delay_ms) {
  // Duration::max() expressed in whole milliseconds is the largest delay the clock can add to now.
  constexpr auto most_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Duration::max()).count());
  if (delay_ms > most_ms) return std::nullopt;
  return deadline_after(now, std::chrono::milliseconds(delay_ms));
}

// Example with a 5000 ms delay and live view on: frames are fetched for the first 3 s, then each
// tick restores the ISO and turns live view off. A delay of 0 returns at the first check, before
// any event is pumped. With a delay under 2 s, the handover starts on the first tick. The only
// early exit is a failed ISO restore.
Done count_down(CameraContext& context, CameraSession& session, std::uint64_t delay_ms) {
  const auto deadline = countdown_end(context.clock.now(), delay_ms);
  for (;;) {
    if (deadline && context.clock.now() >= *deadline) return {};
    context.sdk.EdsGetEvent();
    if (session.live_view) {
      if (!deadline || context.clock.now() < *deadline - handover_lead) {
        fetch_live_view_frame(context, session.camera_ref.get());
      } else {
        // The sensor goes to the shutter: the operator's ISO first, then live
        // view off (tried again next tick if the body refuses).
        if (auto restored = restore_live_view_iso(context, session); !restored) return restored;
        (void)set_live_view(context, session, false, false);
      }
    }
    context.clock.sleep_for(tick_pause);
  }
}

// The SDK code comes back through the out parameter, so callers can both check it and use the
// info.
DirectoryItemInfo item_details(CameraSdk& sdk, RawRef item, SdkError& code) {
  DirectoryItemInfo info{};
  code = sdk.EdsGetDirectoryItemInfo(item, info);
  return info;
}

// The memory stream the SDK downloads into, released on every path.
Result<Bytes> transfer(CameraContext& context, RawRef item, std::uint64_t size) {
  CameraSdk& sdk = context.sdk;
  RawRef raw = RawRef::null;
  SdkError code = sdk.EdsCreateMemoryStream(size, raw);
  if (code != sdk_code::ok) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Allocating the transfer buffer"));
  }
  const SdkRef stream(sdk, raw);
  // EdsDownloadComplete is sent only after a successful download. A failed download returns with
  // the stream still released by its SdkRef.
  code = sdk.EdsDownload(item, size, stream.get());
  if (code != sdk_code::ok) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Transferring the photo"));
  }
  sdk.EdsDownloadComplete(item);
  // The bytes are copied out because the stream's SdkRef releases it when this function returns.
  std::optional<Bytes> photo = copy_stream_bytes(sdk, stream.get());
  if (!photo) return std::unexpected("The transferred photo was empty.");
  return std::move(*photo);
}

bool starts_as_jpeg(const Bytes& photo) {
  return photo.size() >= 2 && photo[0] == std::byte{0xFF} && photo[1] == std::byte{0xD8};
}

Result<CaptureResult> take_photo(CameraContext& context, RawRef item) {
  SdkError code = sdk_code::ok;
  const DirectoryItemInfo info = item_details(context.sdk, item, code);
  if (code != sdk_code::ok) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Reading the photo's details"));
  }
  const std::string name = string_from_c_chars(info.file_name);
  Result<Bytes> photo = transfer(context, item, info.size);
  if (!photo) return std::unexpected(std::move(photo.error()));
  // The content is checked, not the name. A file named .JPG that does not start with the JPEG
  // start marker FF D8 is refused.
  if (!starts_as_jpeg(*photo)) {
    return std::unexpected(name +
                           " is not a JPEG. Set the camera's image quality to JPEG (or RAW+JPEG) "
                           "\u2014 Kestrane cannot read RAW files.");
  }
  // Saving comes first, so latest_shot changes only for a photo that has been saved.
  Result<std::string> path = save_capture(context.folders, *photo, name);
  if (!path) return std::unexpected(std::move(path.error()));
  context.stores.latest_shot.replace(std::move(*photo));
  return CaptureResult{std::move(*path), name};
}

// One pass over the items the body announced: the first JPEG is the photo;
// everything else is cancelled. Every item is released before the next.
std::optional<Result<CaptureResult>> transfer_pass(CameraContext& context, bool& another_file) {
  CameraSdk& sdk = context.sdk;
  std::optional<Result<CaptureResult>> outcome;
  // take_all empties the queue, so items that arrive during this pass wait for the next one. Once
  // outcome is set, even to an error, every remaining item is cancelled. An item whose details
  // cannot be read is cancelled too. Each cancel sets another_file.
  for (SdkRef& item : context.stores.transfer_queue.take_all()) {
    if (!outcome) {
      SdkError code = sdk_code::ok;
      const DirectoryItemInfo info = item_details(sdk, item.get(), code);
      if (code == sdk_code::ok && is_jpeg_name(string_from_c_chars(info.file_name))) {
        outcome = take_photo(context, item.get());
        item.reset();
        continue;
      }
    }
    sdk.EdsDownloadCancel(item.get());
    another_file = true;
    item.reset();
  }
  return outcome;
}

Result<CaptureResult> wait_for_photo(CameraContext& context) {
  const TimePoint deadline = context.clock.now() + transfer_limit;
  bool another_file = false;
  for (;;) {
    context.sdk.EdsGetEvent();
    // Events are pumped before each pass so the handler can queue new items. A found photo is
    // returned before camera_lost is checked, so an item already taken still wins over a loss.
    if (auto outcome = transfer_pass(context, another_file)) return std::move(*outcome);
    if (context.stores.camera_lost) return std::unexpected(std::string(disconnected_text));
    // The limit counts from the start of the wait. raw_only_text is chosen when some other file
    // was cancelled in any pass.
    if (context.clock.now() > deadline) {
      return std::unexpected(std::string(another_file ? raw_only_text : never_sent_text));
    }
    context.clock.sleep_for(pass_pause);
  }
}

}  // namespace

bool is_jpeg_name(std::string_view name) {
  // Only ASCII letters are upper-cased. "shot.jpeg" and "IMG_1.JPG" match, while "a.jpg.tmp" does
  // not.
  std::string upper(name);
  std::ranges::transform(upper, upper.begin(),
                         [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  return upper.ends_with(".JPG") || upper.ends_with(".JPEG");
}

Result<CaptureResult> trigger(CameraThreadState& thread, std::uint64_t delay_ms) {
  if (!thread.session) return std::unexpected(no_camera_connected_text);
  CameraContext& context = thread.context;
  CameraSession& session = *thread.session;
  // Items queued before this shot are cancelled first, so none of them can be taken for the new
  // photo.
  cancel_queued_transfers(context.sdk, context.stores.transfer_queue);
  if (auto counted = count_down(context, session, delay_ms); !counted) {
    return std::unexpected(std::move(counted.error()));
  }
  // Also covers a boost left without live view, and a countdown with no tick.
  if (auto restored = restore_live_view_iso(context, session); !restored) {
    return std::unexpected(std::move(restored.error()));
  }
  const RawRef camera = session.camera_ref.get();
  const SdkError code = retry_while_busy(
      context, [&] { return context.sdk.EdsSendCommand(camera, command_take_picture, 0); });
  if (code != sdk_code::ok) {
    return std::unexpected(
        sdk_error_message(context.stores.camera_lost, code, "Releasing the shutter"));
  }
  return wait_for_photo(context);
}

}  // namespace kestrane::camera
