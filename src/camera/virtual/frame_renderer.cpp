#include "camera/virtual/frame_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kestrane::camera {

namespace {

// Pixel values are worked in sixteenths of a level so that the noise dithers
// the card's exact colour instead of a rounded one.
constexpr int fixed_one = 16;
constexpr double noise_sigma = 1.0 * fixed_one;
constexpr std::size_t noise_length = std::size_t{1} << 18;
constexpr std::size_t longest_row = 3 * 8192;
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
  int built_for = -1;
  for (int y = 0; y < layout.height; ++y) {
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
      const int level = (base[i] + noise[i] + fixed_one / 2) / fixed_one;
      out[i] = static_cast<unsigned char>(std::clamp(level, 0, 255));
    }
  }
}

}  // namespace kestrane::camera
