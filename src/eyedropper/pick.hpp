#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "eyedropper/display_capture.hpp"
#include "eyedropper/frame_store.hpp"
#include "shell/shell.hpp"

namespace kestrane::eyedropper {

// Long enough for the hidden main window to leave the screen before it is copied.
inline constexpr std::chrono::milliseconds kCapturePause{60};
inline constexpr std::string_view kPickResultEvent = "pick-result";
inline constexpr std::string_view kOverlayPrefix = "overlay-";

// What a pick needs from the rest of the program; everything here outlives it.
struct PickContext {
  Shell& shell;
  FrameStore& store;
  DisplayCapturer& displays;
};

// Hides the main window, freezes every display and covers each with an overlay.
// Blocks for the capture: run it off the window thread.
Result<void> start_pick(PickContext pick, std::uint32_t sample_size);
// Closes the overlays, brings the main window back, drops the frames and tells
// every page the outcome: the overlay's result, or null for a cancelled pick.
void end_pick(PickContext pick, Json payload);
// FrameMeta of the stored frame with that id, or null.
Json frame_meta(const FrameStore& store, std::uint32_t id);

void close_pick_overlays(Shell& shell);
void emit_pick_result(Shell& shell, Json payload);

}  // namespace kestrane::eyedropper
