#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrane::eyedropper {

// How a display's image stores one pixel, as the X server reports it.
struct PixelLayout {
  int bits_per_pixel = 32;  // 16, 24 or 32
  std::size_t bytes_per_line = 0;
  bool msb_first = false;  // the image's byte order
  std::uint32_t red_mask = 0xff0000, green_mask = 0xff00, blue_mask = 0xff;
  std::uint32_t alpha_mask = 0;  // 0 when the visual carries no alpha: every pixel opaque
};

// Converts width x height pixels of `image` to RGBA, rows top-down with no padding,
// into `rgba` (width * height * 4 bytes). Channels narrower or wider than 8 bits are
// rescaled to the full 0..255 range. False when the image is too short for the layout
// or the layout is not one an X server produces.
bool convert_to_rgba(std::span<const std::uint8_t> image, const PixelLayout& layout,
                     std::uint32_t width, std::uint32_t height, std::span<std::uint8_t> rgba);

}  // namespace kestrane::eyedropper
