#pragma once

#include <array>
#include <cstdint>

namespace kestrane::camera {

// A flat colour as the encoder's YCbCr planes carry it. A JPEG decoder hands
// back whole levels of Cb and Cr and turns them into RGB through rounded
// tables, so a flat plane would come out tinted by up to half a level. Instead
// Cb and Cr take neighbouring levels over a 4 x 4 tile of cells, in an ordered
// pattern, chosen so that the decoded tile averages back to the colour; the
// grain lives in the luma alone.
struct DitheredColour {
  static constexpr int tile = 4;
  // Luma in sixteenths of a level, before grain.
  std::int16_t luma = 0;
  // Row-major cells of the tile.
  std::array<std::uint8_t, tile * tile> cb{};
  std::array<std::uint8_t, tile * tile> cr{};
};

// `r`, `g` and `b` are sRGB levels, 0..255, not rounded.
DitheredColour dither_colour(double r, double g, double b);

// The RGB a JPEG decoder makes of one pixel, as libjpeg's tables round it.
struct DecodedRgb {
  int r;
  int g;
  int b;
};
DecodedRgb decoded_rgb(int y, int cb, int cr);

}  // namespace kestrane::camera
