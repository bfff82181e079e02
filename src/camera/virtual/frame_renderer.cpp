#include "camera/virtual/frame_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kestrane::camera {

namespace {

// Pixel values are worked in sixteenths of a level so that the noise dithers
// the card's exact colour instead of a rounded one.
constexpr int fixed_shift = 4;
constexpr int fixed_one = 1 << fixed_shift;
constexpr double noise_sigma = 1.0 * fixed_one;
constexpr std::size_t noise_length = std::size_t{1} << 18;
constexpr std::size_t longest_row = 3 * 8192;
// A flat patch reaches the decoder as flat chroma blocks, their means rounded
// to 3/8 of a level by the encoder's quantisation and to a whole level by the
// decoder's 8-bit planes, the same way in every block: a flat card would come
// out tinted. A different chroma offset per 8 x 8 block (one JPEG block at full
// chroma resolution), spread over three whole levels (a whole number of both
// steps), makes that rounding average out and leaves the brightness alone.
// The offsets follow an ordered 4 x 4 pattern rather than a random draw, so
// every 32-pixel square holds each of them once and a small patch holds an
// even share: drawn at random, a click's few blocks left it tinted.
constexpr int dither_block = 8;
constexpr double dither_span = 3.0;
constexpr int dither_period = 4;
constexpr int dither_rank[dither_period][dither_period] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// Backdrop tiles reflect between 4.5 and 1.8 stops less than an 18 % card.
constexpr double darkest_tile = 0.18 * 0.044;
constexpr double brightest_tile = 0.18 * 0.29;

using Pixel = std::array<std::int16_t, 3>;

Pixel fixed_colour(LinearRgb colour) {
  const auto level = [](double linear) {
    return static_cast<std::int16_t>(std::lround(srgb_encode(linear) * 255 * fixed_one));
  };
  return {level(colour.r), level(colour.g), level(colour.b)};
}

// The offset of block (column, row) along the encoder's own Cb and Cr axes, in
// sixteenths of a level. Cr walks the pattern turned and shifted, so the two
// offsets of a block are not tied to each other.
Pixel chroma_offset(int column, int row) {
  const auto level = [](int rank) {
    return ((rank + 0.5) / (dither_period * dither_period) - 0.5) * dither_span * fixed_one;
  };
  const double cb = level(dither_rank[row % dither_period][column % dither_period]);
  const double cr = level(dither_rank[(column + 1) % dither_period][(row + 2) % dither_period]);
  return {static_cast<std::int16_t>(std::lround(1.402 * cr)),
          static_cast<std::int16_t>(std::lround(-0.344136 * cb - 0.714136 * cr)),
          static_cast<std::int16_t>(std::lround(1.772 * cb))};
}

LinearRgb scaled(LinearRgb colour, double factor) {
  return {colour.r * factor, colour.g * factor, colour.b * factor};
}

}  // namespace

FrameRenderer::FrameRenderer(std::uint64_t seed) {
  BodyRandom random(seed);
  tile_reflectance_.resize(tile_columns * tile_rows);
  for (double& share : tile_reflectance_) {
    share = darkest_tile * std::pow(brightest_tile / darkest_tile, random.unit());
  }
  noise_.resize(noise_length + longest_row);
  for (std::size_t i = 0; i < noise_.size(); i += 2) {
    // Box-Muller: two independent normal values from two uniform ones.
    const double radius = noise_sigma * std::sqrt(-2 * std::log(1 - random.unit()));
    const double angle = 2 * std::numbers::pi * random.unit();
    noise_[i] = static_cast<std::int16_t>(std::lround(radius * std::cos(angle)));
    noise_[i + 1] = static_cast<std::int16_t>(std::lround(radius * std::sin(angle)));
  }
}

void FrameRenderer::render(const FrameLayout& layout, const CardPlacement& placement,
                           LinearRgb white, BodyRandom& random,
                           std::vector<unsigned char>& rgb) const {
  const int width = layout.width;
  const std::size_t row_bytes = 3 * static_cast<std::size_t>(width);
  rgb.resize(row_bytes * layout.height);

  std::vector<Pixel> tiles(tile_reflectance_.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    tiles[i] = fixed_colour(scaled(white, tile_reflectance_[i]));
  }
  const Pixel card_pixel = fixed_colour(scaled(white, placement.reflectance));

  // Which tile column each pixel column falls in, and whether it crosses the card.
  std::vector<int> tile_column(width);
  std::vector<bool> card_column(width);
  const double half_width = placement.width / 2;
  for (int x = 0; x < width; ++x) {
    const double fx = layout.x0 + (x + 0.5) / width * (layout.x1 - layout.x0);
    const double along = (fx - backdrop_x0) / (backdrop_x1 - backdrop_x0);
    tile_column[x] = std::clamp(static_cast<int>(along * tile_columns), 0, tile_columns - 1);
    card_column[x] = placement.present && std::abs(fx - placement.x) <= half_width;
  }
  // The card is square: its height in photo heights is its width times 4/3.
  const double half_height = half_width * 4 / 3;

  std::vector<std::int16_t> base(row_bytes);
  std::vector<std::int16_t> dither(row_bytes);
  int built_for = -1;
  for (int y = 0; y < layout.height; ++y) {
    if (y % dither_block == 0) {
      for (std::size_t at = 0; at < row_bytes; at += 3 * dither_block) {
        const std::size_t end = std::min(row_bytes, at + 3 * dither_block);
        const Pixel offsets = chroma_offset(static_cast<int>(at / (3 * dither_block)), y / dither_block);
        for (std::size_t i = at; i < end; ++i) dither[i] = offsets[(i - at) % 3];
      }
    }
    const double fy = (y + 0.5) / layout.height;
    const int tile_row = std::clamp(static_cast<int>(fy * tile_rows), 0, tile_rows - 1);
    const bool card_row = placement.present && std::abs(fy - placement.y) <= half_height;
    const int key = 2 * tile_row + (card_row ? 1 : 0);
    if (key != built_for) {
      built_for = key;
      for (int x = 0; x < width; ++x) {
        const Pixel& pixel = card_row && card_column[x]
                                 ? card_pixel
                                 : tiles[tile_row * tile_columns + tile_column[x]];
        std::copy(pixel.begin(), pixel.end(), base.begin() + 3 * x);
      }
    }
    const std::int16_t* noise = noise_.data() + random.below(noise_length);
    unsigned char* out = rgb.data() + row_bytes * y;
    for (std::size_t i = 0; i < row_bytes; ++i) {
      const int level = (base[i] + noise[i] + dither[i] + fixed_one / 2) >> fixed_shift;
      out[i] = static_cast<unsigned char>(std::clamp(level, 0, 255));
    }
  }
}

}  // namespace kestrane::camera
