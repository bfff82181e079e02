#pragma once

#include <cstdint>
#include <vector>

#include "camera/virtual/body_random.hpp"
#include "camera/virtual/card_colour.hpp"
#include "camera/virtual/scene.hpp"

namespace kestrane::camera {

// The part of the scene one frame shows, in fractions of the photo: a photo
// spans 0..1 across; a wider live-view frame reaches past both edges, so the
// photo is a centred crop of it.
struct FrameLayout {
  int width = 0;
  int height = 0;
  double x0 = 0;
  double x1 = 1;
};

// Draws the grey card on a textured backdrop of darker tiles into 8-bit
// YCbCr, the planes a JPEG encoder takes, with grain of about one level in the
// luma. Every flat colour is dithered so that a decoder's RGB averages back to
// it (chroma_dither.hpp). The tiles and the grain come from the scene's seed;
// which stretch of grain each row takes comes from the body's generator.
class FrameRenderer {
 public:
  explicit FrameRenderer(std::uint64_t seed);

  // `white` is the linear colour a perfect white reflector would have; the
  // card and every tile reflect their own share of it.
  void render(const FrameLayout& layout, const CardPlacement& placement, LinearRgb white,
              BodyRandom& random, std::vector<unsigned char>& ycc) const;

  static constexpr int tile_columns = 72;
  static constexpr int tile_rows = 48;
  // The backdrop spans the widest frame: the photo plus a sixteenth each side.
  static constexpr double backdrop_x0 = -1.0 / 16;
  static constexpr double backdrop_x1 = 1 + 1.0 / 16;

 private:
  std::vector<std::uint8_t> tile_shade_;
  std::vector<std::int16_t> noise_;
};

}  // namespace kestrane::camera
