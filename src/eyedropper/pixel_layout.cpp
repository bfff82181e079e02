/*
 * Converts X server images to tight RGBA rows. convert_to_rgba checks the layout and buffer sizes,
 * then picks a byte shuffle for 8-bit BGRX on a little-endian host or a mask-and-rescale path
 * otherwise. Large images are split into bands of rows run on up to four threads, the calling
 * thread taking the first; the jthreads join when helpers leaves scope, before it returns.
 */
#include "eyedropper/pixel_layout.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

namespace kestrane::eyedropper {

namespace {

// Below this many pixels the threads cost more than they save.
constexpr std::size_t kParallelPixels = 1 << 20;
constexpr unsigned kMaxThreads = 4;

struct Channel {
  std::uint32_t mask;
  int shift;
  std::uint32_t max;

  // shift is the mask's lowest set bit and max the channel's largest raw value: for the 16-bit red
  // mask 0xf800, shift is 11 and max 31.
  explicit Channel(std::uint32_t m)
      : mask(m), shift(m ? std::countr_zero(m) : 0), max(m ? m >> std::countr_zero(m) : 0) {}

  std::uint8_t level(std::uint32_t pixel, std::uint8_t absent) const {
    // A zero mask means the layout has no such channel: colours then read 0, and alpha reads 255.
    if (max == 0) return absent;
    const std::uint64_t value = (pixel & mask) >> shift;
    // Rounds to nearest: a raw 16 with max 31 gives (16 * 255 + 15) / 31 = 132.
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  }
};

bool is_plain_bgrx(const PixelLayout& layout) {
  return layout.bits_per_pixel == 32 && !layout.msb_first && layout.red_mask == 0xff0000 &&
         layout.green_mask == 0xff00 && layout.blue_mask == 0xff &&
         (layout.alpha_mask == 0 || layout.alpha_mask == 0xff000000u) &&
         std::endian::native == std::endian::little;
}

// The common case, 8-bit channels in little-endian BGRX: a byte shuffle the
// compiler turns into vector code.
void convert_bgrx_rows(const std::uint8_t* image, const PixelLayout& layout, std::uint32_t width,
                       std::uint32_t first, std::uint32_t last, std::uint8_t* rgba) {
  const bool opaque = layout.alpha_mask == 0;
  for (std::uint32_t row = first; row < last; ++row) {
    const std::uint8_t* __restrict in = image + row * layout.bytes_per_line;
    std::uint8_t* __restrict out = rgba + std::size_t{row} * width * 4;
    for (std::size_t i = 0; i < std::size_t{width} * 4; i += 4) {
      out[i] = in[i + 2];
      out[i + 1] = in[i + 1];
      out[i + 2] = in[i];
      // With no alpha mask the fourth byte is padding, so opaque is written instead.
      out[i + 3] = opaque ? 0xff : in[i + 3];
    }
  }
}

std::uint32_t read_pixel(const std::uint8_t* p, int bytes, bool msb_first) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    // With msb_first the first byte lands highest: bytes 12 34 with bytes = 2 read as 0x1234,
    // otherwise as 0x3412.
    const int shift = 8 * (msb_first ? bytes - 1 - i : i);
    v |= std::uint32_t{p[i]} << shift;
  }
  return v;
}

void convert_masked_rows(const std::uint8_t* image, const PixelLayout& layout, std::uint32_t width,
                         std::uint32_t first, std::uint32_t last, std::uint8_t* rgba) {
  const Channel red(layout.red_mask), green(layout.green_mask), blue(layout.blue_mask),
      alpha(layout.alpha_mask);
  const int bytes = layout.bits_per_pixel / 8;
  for (std::uint32_t row = first; row < last; ++row) {
    const std::uint8_t* in = image + row * layout.bytes_per_line;
    std::uint8_t* out = rgba + std::size_t{row} * width * 4;
    for (std::uint32_t i = 0; i < width; ++i, in += bytes, out += 4) {
      const std::uint32_t pixel = read_pixel(in, bytes, layout.msb_first);
      out[0] = red.level(pixel, 0);
      out[1] = green.level(pixel, 0);
      out[2] = blue.level(pixel, 0);
      out[3] = alpha.level(pixel, 255);
    }
  }
}

}  // namespace

bool convert_to_rgba(std::span<const std::uint8_t> image, const PixelLayout& layout,
                     std::uint32_t width, std::uint32_t height, std::span<std::uint8_t> rgba) {
  const int bpp = layout.bits_per_pixel;
  if (bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (layout.bytes_per_line < std::size_t{width} * (bpp / 8)) return false;
  // The last row needs only width pixels, not a full bytes_per_line, so an image without padding
  // after its final row still passes; a height of 0 needs no bytes.
  if (height > 0 && image.size() < (height - 1) * layout.bytes_per_line + width * (bpp / 8)) {
    return false;
  }
  if (rgba.size() != std::size_t{width} * height * 4) return false;

  const auto rows = is_plain_bgrx(layout) ? convert_bgrx_rows : convert_masked_rows;
  const std::size_t pixels = std::size_t{width} * height;
  const unsigned threads = pixels < kParallelPixels
                               ? 1
                               : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  std::vector<std::jthread> helpers;
  // band rounds up: height 1000 on 3 threads gives 334, so the bands are rows 0-334, 334-668 and
  // 668-1000; std::min empties any band past the end.
  const std::uint32_t band = (height + threads - 1) / threads;
  for (unsigned t = 1; t < threads; ++t) {
    const std::uint32_t first = std::min(height, t * band);
    const std::uint32_t last = std::min(height, first + band);
    // layout goes by reference through std::cref; every thread only reads it and writes its own
    // rows of rgba.
    helpers.emplace_back(rows, image.data(), std::cref(layout), width, first, last, rgba.data());
  }
  rows(image.data(), layout, width, 0, std::min(height, band), rgba.data());
  return true;
}

}  // namespace kestrane::eyedropper
