#include "camera/virtual/frame_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "camera/virtual/chroma_dither.hpp"

namespace kestrane::camera {

namespace {

// Luma is worked in sixteenths of a level so that the grain dithers the
// colour's exact luma instead of a rounded one.
constexpr int fixed_shift = 4;
constexpr int fixed_one = 1 << fixed_shift;
// Grain of about one level, the same in every channel: what a camera's own
// chroma noise reduction leaves.
constexpr double noise_sigma = 1.0 * fixed_one;
constexpr std::size_t noise_length = std::size_t{1} << 18;
// Rows up to this long read their grain in one stretch from wherever they start.
constexpr std::size_t longest_row = 8192;
// Backdrop tiles reflect between 4.5 and 1.8 stops less than an 18 % card, in
// this many even steps, so a frame has few distinct colours to dither.
constexpr double darkest_tile = 0.18 * 0.044;
constexpr double brightest_tile = 0.18 * 0.29;
constexpr int tile_shades = 64;

DitheredColour dithered(LinearRgb colour) {
  const auto level = [](double linear) { return srgb_encode(linear) * 255; };
  return dither_colour(level(colour.r), level(colour.g), level(colour.b));
}

LinearRgb scaled(LinearRgb colour, double factor) {
  return {colour.r * factor, colour.g * factor, colour.b * factor};
}

// The side of a dither cell as a power of two. The page reads a click as a
// square a hundredth of the frame's short side wide; cells about a tenth of
// that give every click a hundred of them, so it holds an even share of the
// tile. A cell of 4 or 8 pixels costs the JPEG far less than a single pixel.
int cell_shift(const FrameLayout& layout) {
  int shift = 0;
  while ((2 << shift) * 1000 <= std::min(layout.width, layout.height)) ++shift;
  return shift;
}

// Puts one row's grained luma in place. A row longer than what is left of the
// table after `start` goes on from the table's beginning rather than past its end.
void grain_row(std::span<const std::int16_t> luma, std::span<const std::int16_t> noise,
               std::size_t start, unsigned char* out) {
  for (std::size_t x = 0; x < luma.size(); start = 0) {
    const std::size_t end = std::min(luma.size(), x + (noise.size() - start));
    for (; x < end; ++x, ++start) {
      const int level = (luma[x] + noise[start] + fixed_one / 2) >> fixed_shift;
      out[3 * x] = static_cast<unsigned char>(std::clamp(level, 0, 255));
    }
  }
}

}  // namespace

FrameRenderer::FrameRenderer(std::uint64_t seed) {
  BodyRandom random(seed);
  tile_shade_.resize(tile_columns * tile_rows);
  for (auto& shade : tile_shade_) shade = static_cast<std::uint8_t>(random.below(tile_shades));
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
                           std::vector<unsigned char>& ycc) const {
  const int width = layout.width;
  const std::size_t row_bytes = 3 * static_cast<std::size_t>(width);
  ycc.resize(row_bytes * layout.height);

  std::array<DitheredColour, tile_shades> shades;
  for (int i = 0; i < tile_shades; ++i) {
    const double share = static_cast<double>(i) / (tile_shades - 1);
    shades[i] = dithered(scaled(white, darkest_tile * std::pow(brightest_tile / darkest_tile, share)));
  }
  const DitheredColour card = dithered(scaled(white, placement.reflectance));
  const int shift = cell_shift(layout);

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

  // One row's luma before grain, and its Cb and Cr already in place.
  std::vector<std::int16_t> luma(width);
  std::vector<unsigned char> chroma_row(row_bytes);
  int built_for = -1;
  for (int y = 0; y < layout.height; ++y) {
    const double fy = (y + 0.5) / layout.height;
    const int tile_row = std::clamp(static_cast<int>(fy * tile_rows), 0, tile_rows - 1);
    const bool card_row = placement.present && std::abs(fy - placement.y) <= half_height;
    const int cell_row = (y >> shift) % DitheredColour::tile;
    const int key = (2 * tile_row + (card_row ? 1 : 0)) * DitheredColour::tile + cell_row;
    if (key != built_for) {
      built_for = key;
      for (int x = 0; x < width; ++x) {
        const DitheredColour& colour =
            card_row && card_column[x]
                ? card
                : shades[tile_shade_[tile_row * tile_columns + tile_column[x]]];
        const int cell = cell_row * DitheredColour::tile + (x >> shift) % DitheredColour::tile;
        luma[x] = colour.luma;
        chroma_row[3 * x + 1] = colour.cb[cell];
        chroma_row[3 * x + 2] = colour.cr[cell];
      }
    }
    unsigned char* out = ycc.data() + row_bytes * y;
    std::copy(chroma_row.begin(), chroma_row.end(), out);
    grain_row(luma, noise_, random.below(noise_length), out);
  }
}

}  // namespace kestrane::camera
