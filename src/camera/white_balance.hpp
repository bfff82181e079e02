#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "camera/camera_thread_state.hpp"
#include "camera/records.hpp"
#include "camera/requests.hpp"

namespace kestrane::camera {

// The text that leads a refusal meaning "this body has no Kelvin white
// balance"; the page moves such a body to shift-only corrections.
inline constexpr std::string_view no_kelvin_tag = "[no-kelvin] ";

// The white-balance shift as the body holds it: amber/blue, then green/magenta.
using WbShift = std::array<std::int32_t, 2>;

// A failed read counts as no shift.
WbShift read_wb_shift(CameraSdk& sdk, RawRef camera);

// Writes the 8-byte shift, waiting out a busy body for 4 s like a 4-byte write.
SdkError set_wb_shift_with_busy_retry(CameraContext& context, RawRef camera, std::int32_t ab,
                                      std::int32_t gm);

// Puts the body on colour temperature at `kelvin` and writes the shift.
Done apply_white_balance(CameraThreadState& thread, std::uint32_t kelvin, std::int32_t shift_gm,
                         std::int32_t shift_ab);

// Writes only the shift and waits up to 2 s until the body shows it.
Done apply_wb_shift(CameraThreadState& thread, std::int32_t shift_gm, std::int32_t shift_ab);

// Puts the body on a preset by its page name; answers the mode it is on then.
Result<std::string> set_wb_preset(CameraThreadState& thread, std::string_view preset);

Result<std::string> white_balance_mode(CameraThreadState& thread);

Result<WhiteBalanceState> white_balance_state(CameraThreadState& thread);

}  // namespace kestrane::camera
