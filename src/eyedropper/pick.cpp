/*
 * Runs a pick from start to end. start_pick hides the main window, captures every display and
 * stores the frames and sample size, then opens one hidden overlay per frame before placing and
 * showing it. A capture failure brings the main window back; an overlay failure also closes the
 * overlays opened so far and drops the frames. end_pick undoes the same state and emits the
 * result, and frame_meta answers from the store.
 */
#include "eyedropper/pick.hpp"

#include <exception>
#include <string>

#include "eyedropper/message.hpp"

namespace kestrane::eyedropper {

namespace {

constexpr const char* kMainWindow = "main";
constexpr std::string_view kCaptureTaskFailed = "Capture task failed: {}";
constexpr std::string_view kOverlayFailed = "Could not open the eyedropper overlay: {}";

// Does nothing when there is no main window, just as start_pick hides it only when there is one.
void show_main(Shell& shell) {
  if (!shell.has_window(kMainWindow)) return;
  shell.request(kMainWindow, window_request::Show{});
  shell.request(kMainWindow, window_request::Focus{});
}

// The capture job as a value: a failure inside it, an exception included, never
// unwinds into the command.
Result<std::vector<DisplayCapture>> run_capture(DisplayCapturer& displays, int window_scale) {
  try {
    return displays.capture_all_displays(kCapturePause, window_scale);
  } catch (const std::exception& error) {
    return std::unexpected(fill_message(kCaptureTaskFailed, error.what()));
  } catch (...) {
    return std::unexpected(fill_message(kCaptureTaskFailed, "unknown error"));
  }
}

WindowSpec overlay_spec(std::uint32_t id) {
  const std::string number = std::to_string(id);
  WindowSpec spec;
  spec.label = std::string(kOverlayPrefix) + number;
  // The overlay page learns its frame id from this query, the same number frame_meta is asked
  // about.
  spec.page = "overlay.html?frame=" + number;
  spec.decorated = false;
  spec.resizable = false;
  spec.keep_above = true;
  spec.skip_taskbar = true;
  // Created hidden and unfocused; start_pick shows and focuses it only after moving and sizing it.
  spec.visible = false;
  spec.focused = false;
  return spec;
}

}  // namespace

Result<void> start_pick(PickContext pick, std::uint32_t sample_size) {
  if (pick.shell.has_window(kMainWindow)) pick.shell.request(kMainWindow, window_request::Hide{});
  auto frames = run_capture(pick.displays, pick.shell.window_scale().get());
  if (!frames) {
    show_main(pick.shell);
    return std::unexpected(std::move(frames.error()));
  }
  pick.store.replace_frames(std::move(*frames));
  // Zero becomes 1, so after a start frame_meta never reports a sample size of 0.
  pick.store.set_sample_size(sample_size == 0 ? 1 : sample_size);
  // geometry() returns a copy taken under the lock, so the window requests below run without
  // holding it.
  for (const FrameGeometry& frame : pick.store.geometry()) {
    WindowSpec spec = overlay_spec(frame.id);
    // The label is kept aside because spec is moved into create_window.
    const std::string label = spec.label;
    auto created = pick.shell.create_window(std::move(spec)).get();
    if (!created) {
      close_pick_overlays(pick.shell);
      pick.store.clear_frames();
      return std::unexpected(fill_message(kOverlayFailed, created.error()));
    }
    // In device pixels: the shell turns them into its toolkit's units.
    pick.shell.request(label, window_request::Position{frame.x, frame.y});
    pick.shell.request(label, window_request::Size{int(frame.width), int(frame.height)});
    pick.shell.request(label, window_request::Show{});
    pick.shell.request(label, window_request::Focus{});
  }
  return {};
}

void end_pick(PickContext pick, Json payload) {
  close_pick_overlays(pick.shell);
  pick.store.clear_frames();
  emit_pick_result(pick.shell, std::move(payload));
}

Json frame_meta(const FrameStore& store, std::uint32_t id) {
  // The sample size and the frame size are read under separate locks, one after the other.
  const std::uint32_t sample_size = store.sample_size();
  const auto size = store.size(id);
  if (!size) return nullptr;
  return Json{{"id", id},
              {"width", size->width},
              {"height", size->height},
              {"scaleFactor", size->scale_factor},
              {"sampleSize", sample_size}};
}

void close_pick_overlays(Shell& shell) {
  for (std::string& label : shell.window_labels()) {
    // Every window whose label has the overlay prefix is closed, whether or not the current pick
    // opened it.
    if (label.starts_with(kOverlayPrefix)) shell.request(std::move(label), window_request::Close{});
  }
  show_main(shell);
}

void emit_pick_result(Shell& shell, Json payload) {
  shell.emit(std::string(kPickResultEvent), std::move(payload));
}

}  // namespace kestrane::eyedropper
