#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/shared_bytes.hpp"

namespace kestrane::eyedropper {

// One display frozen at the moment of the pick.
struct DisplayCapture {
  SharedBytes pixels;         // RGBA, rows top-down, exactly width * height * 4 bytes
  double scale_factor = 1.0;  // device pixels per logical point, always > 0
  std::uint32_t id = 0;       // stable per monitor; names its overlay and scheme path
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;  // left edge on the virtual desktop, physical pixels
  std::int32_t y = 0;
};

inline constexpr std::string_view kListDisplaysFailed = "Could not list displays: {}";
inline constexpr std::string_view kEveryDisplayFailed = "Every display failed to capture.";

// Copies every display, in the order the system lists them. Blocks its thread for
// the pause and the copies and touches no shared state. A display that fails is
// left out without a word; only the messages above ever come back. `window_scale`
// is the factor the toolkit scales its windows by (GDK_SCALE, or the desktop's own
// setting), which the displays' scale factors must agree with.
class DisplayCapturer {
 public:
  virtual ~DisplayCapturer() = default;
  virtual Result<std::vector<DisplayCapture>> capture_all_displays(std::chrono::milliseconds pause,
                                                                   int window_scale) = 0;
};

}  // namespace kestrane::eyedropper
