#include "camera/virtual/chroma_dither.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane::camera {

namespace {

constexpr int tile_cells = DitheredColour::tile * DitheredColour::tile;
using Cells = std::array<int, tile_cells>;
// Which cells take the upper level first as a level's fraction grows: the
// ordered pattern that spreads them most evenly. Cr reads it mirrored, so the
// two planes do not step up in the same cells.
constexpr Cells rank = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
constexpr int mirrored(int cell) { return cell - cell % 4 + 3 - cell % 4; }
// How far from the plain conversion a level may move, in sixteenths: enough to
// take up the tables' rounding of up to half a level in any channel.
constexpr int search_reach = 8;
// A tile whose decoded mean is this close to the colour, in levels of R - G
// plus B - G, is exact enough; among those the evenest is taken, since a tile
// that mixes far-apart levels reads unevenly in a small patch.
constexpr double exact_enough = 0.05;

// libjpeg's conversion works in 16-bit fixed point and rounds half up.
constexpr int fixed_bits = 16;
constexpr int fixed_half = 1 << (fixed_bits - 1);
constexpr int fix(double value) { return static_cast<int>(value * (1 << fixed_bits) + 0.5); }

int clamp_level(int level) { return std::clamp(level, 0, 255); }

// What the decoder adds to the luma of each channel for a pixel's Cb and Cr.
DecodedRgb chroma_offsets(int cb, int cr) {
  const int blue = cb - 128;
  const int red = cr - 128;
  return {(fix(1.402) * red + fixed_half) >> fixed_bits,
          (-fix(0.34414) * blue - fix(0.71414) * red + fixed_half) >> fixed_bits,
          (fix(1.772) * blue + fixed_half) >> fixed_bits};
}

// One plane's cells for a level given in sixteenths.
Cells cells_at(int sixteenths, bool mirror) {
  Cells cells{};
  const int whole = sixteenths >> 4;
  const int fraction = sixteenths & 15;
  for (int i = 0; i < tile_cells; ++i) {
    cells[i] = clamp_level(whole + (rank[mirror ? mirrored(i) : i] < fraction ? 1 : 0));
  }
  return cells;
}

struct TileFit {
  double miss = std::numeric_limits<double>::infinity();
  double unevenness = 0;
  double mean_g = 0;
};

// How the decoded tile's R - G and B - G stand against the colour's.
TileFit fit(const Cells& cb, const Cells& cr, double red_less_green, double blue_less_green) {
  double sum_rg = 0, sum_bg = 0, sum_g = 0, square_rg = 0, square_bg = 0;
  for (int i = 0; i < tile_cells; ++i) {
    const DecodedRgb chroma = chroma_offsets(cb[i], cr[i]);
    const double rg = chroma.r - chroma.g;
    const double bg = chroma.b - chroma.g;
    sum_rg += rg;
    sum_bg += bg;
    sum_g += chroma.g;
    square_rg += rg * rg;
    square_bg += bg * bg;
  }
  const double mean_rg = sum_rg / tile_cells;
  const double mean_bg = sum_bg / tile_cells;
  return {std::abs(mean_rg - red_less_green) + std::abs(mean_bg - blue_less_green),
          square_rg / tile_cells - mean_rg * mean_rg + square_bg / tile_cells - mean_bg * mean_bg,
          sum_g / tile_cells};
}

bool better(const TileFit& candidate, const TileFit& best) {
  const bool candidate_exact = candidate.miss <= exact_enough;
  const bool best_exact = best.miss <= exact_enough;
  if (candidate_exact != best_exact) return candidate_exact;
  return candidate_exact ? candidate.unevenness < best.unevenness : candidate.miss < best.miss;
}

}  // namespace

DecodedRgb decoded_rgb(int y, int cb, int cr) {
  const DecodedRgb offsets = chroma_offsets(cb, cr);
  return {clamp_level(y + offsets.r), clamp_level(y + offsets.g), clamp_level(y + offsets.b)};
}

DitheredColour dither_colour(double r, double g, double b) {
  r = std::clamp(r, 0.0, 255.0);
  g = std::clamp(g, 0.0, 255.0);
  b = std::clamp(b, 0.0, 255.0);
  const int cb_start = static_cast<int>(std::lround(16 * (128 - 0.168736 * r - 0.331264 * g + 0.5 * b)));
  const int cr_start = static_cast<int>(std::lround(16 * (128 + 0.5 * r - 0.418688 * g - 0.081312 * b)));

  constexpr int candidates = 2 * search_reach + 1;
  std::array<Cells, candidates> cb_tiles, cr_tiles;
  for (int i = 0; i < candidates; ++i) {
    cb_tiles[i] = cells_at(cb_start - search_reach + i, false);
    cr_tiles[i] = cells_at(cr_start - search_reach + i, true);
  }
  DitheredColour colour;
  TileFit best;
  for (const Cells& cb : cb_tiles) {
    for (const Cells& cr : cr_tiles) {
      const TileFit candidate = fit(cb, cr, r - g, b - g);
      if (!better(candidate, best)) continue;
      best = candidate;
      std::ranges::copy(cb, colour.cb.begin());
      std::ranges::copy(cr, colour.cr.begin());
    }
  }
  // The tables shift G by the tile's mean; the luma takes that back.
  colour.luma = static_cast<std::int16_t>(std::lround(16 * std::clamp(g - best.mean_g, 0.0, 255.0)));
  return colour;
}

}  // namespace kestrane::camera
