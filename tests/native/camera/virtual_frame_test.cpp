// The simulated body's frames through a real JPEG decoder, read as the page
// reads them: a flat card must read flat at every click and as the scene's own
// colour, whatever its colour and whatever the frame's size.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "camera/virtual/body_random.hpp"
#include "camera/virtual/chroma_dither.hpp"
#include "camera/virtual/frame_renderer.hpp"
#include "camera/virtual/jpeg_encoder.hpp"
#include "camera/virtual/shot_exif.hpp"

namespace kestrane::camera::testing {
namespace {

// Filled by decode; width, height and subsampling stay at their starting values when the header
// can't be read, and rgb is left empty whenever either stage fails.
struct Decoded {
  int width = 0;
  int height = 0;
  int subsampling = -1;
  std::vector<unsigned char> rgb;
};

// Reads the header first so the RGB buffer can be sized, then decompresses into tightly packed RGB
// (pitch 0 makes TurboJPEG use width times three). A failed body decode clears rgb, so callers
// only need to test rgb.empty(). The handle is destroyed on every path.
Decoded decode(const std::vector<std::byte>& jpeg) {
  Decoded out;
  tjhandle decoder = tjInitDecompress();
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  int colourspace = 0;
  if (tjDecompressHeader3(decoder, data, jpeg.size(), &out.width, &out.height, &out.subsampling,
                          &colourspace) == 0) {
    // Three bytes per pixel, with the product taken in std::size_t rather than int.
    out.rgb.resize(3 * static_cast<std::size_t>(out.width) * out.height);
    if (tjDecompress2(decoder, data, jpeg.size(), out.rgb.data(), out.width, 0, out.height,
                      TJPF_RGB, 0) != 0) {
      out.rgb.clear();
    }
  }
  tjDestroy(decoder);
  return out;
}

struct Mean {
  double r = 0;
  double g = 0;
  double b = 0;
};

// Averages each channel over a side_x by side_y rectangle whose top-left is (x0, y0). Nothing is
// bounds-checked, so the caller must keep the rectangle inside the frame; a zero side divides by
// zero.
Mean mean_of(const Decoded& frame, int x0, int y0, int side_x, int side_y) {
  Mean sum;
  for (int y = y0; y < y0 + side_y; ++y) {
    // Start of row y at column x0, with the offset computed in std::size_t.
    const unsigned char* p = frame.rgb.data() + 3 * (static_cast<std::size_t>(y) * frame.width + x0);
    for (int x = 0; x < side_x; ++x, p += 3) {
      sum.r += p[0];
      sum.g += p[1];
      sum.b += p[2];
    }
  }
  const double n = static_cast<double>(side_x) * side_y;
  return {sum.r / n, sum.g / n, sum.b / n};
}

// Population standard deviation divided by the mean: {0.99, 1.01} gives mean 1 and deviation 0.01,
// so 0.01. An empty list gives NaN, which fails any EXPECT_LE it is checked with.
double spread(const std::vector<double>& values) {
  double mean = 0;
  for (double v : values) mean += v / values.size();
  double variance = 0;
  for (double v : values) variance += (v - mean) * (v - mean) / values.size();
  return std::sqrt(variance) / mean;
}

// The 0–255 level that a linear value should decode to, scaled from srgb_encode's 0..1.
double level(double linear) { return srgb_encode(linear) * 255; }

// Width, height and the horizontal scene extent x0..x1 that the frame covers.
const FrameLayout photo{5664, 4248, 0, 1};
const FrameLayout small_photo{960, 720, 0, 1};
// Reaches 1/16 past each side of the photo's 0..1, so its span is 1.125 scene widths.
const FrameLayout live_frame{960, 640, -1.0 / 16, 1 + 1.0 / 16};

struct FrameCase {
  std::string name;
  FrameLayout layout;
  LinearRgb white;
};

// Whites for an 18 % card: neutral, a body off its light either way, and a
// dim warm one. The card's own colour is the sRGB of white times 0.18.
const LinearRgb neutral{0.9, 0.9, 0.9};
const LinearRgb warm{0.95, 0.9, 0.84};
const LinearRgb cool{0.86, 0.9, 0.97};
const LinearRgb dim_green{0.52, 0.56, 0.5};

// Each case renders the card, encodes it, decodes it with TurboJPEG and checks two things: the
// card's mean against the model colour, and the evenness of 1 % patches ("clicks") across it.
TEST(VirtualFrame, AFlatCardReadsFlatAtEveryClickAndAsTheScenesOwnColour) {
  const FrameCase cases[] = {
      {"grey, photo", photo, neutral},
      {"warm, photo", photo, warm},
      {"cool, photo", photo, cool},
      {"dim green, photo", photo, dim_green},
      {"grey, 960 photo", small_photo, neutral},
      {"warm, 960 photo", small_photo, warm},
      {"grey, live view", live_frame, neutral},
      {"cool, live view", live_frame, cool},
  };
  const CardPlacement card;
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are seeded 7 in every case, so each case starts from the same grain.
    const FrameRenderer renderer(7);
    BodyRandom random(7);
    std::vector<unsigned char> ycc;
    // Fills ycc with interleaved Y, Cb, Cr bytes, the form that JpegEncoder::encode and
    // mean_luma_step take.
    renderer.render(c.layout, card, c.white, random, ycc);
    JpegEncoder encoder;
    // Encoded with no EXIF segment.
    const Decoded frame = decode(encoder.encode(ycc, c.layout.width, c.layout.height, {}));
    ASSERT_FALSE(frame.rgb.empty());

    // The card's pixels, two in from its edges.
    const double span = c.layout.x1 - c.layout.x0;
    // Scene x is mapped through the layout's extent: (x - x0) / span * width.
    const int x0 = static_cast<int>((card.x - card.width / 2 - c.layout.x0) / span * frame.width) + 2;
    const int x1 = static_cast<int>((card.x + card.width / 2 - c.layout.x0) / span * frame.width) - 2;
    // Vertical size is the card's width scaled by 4/3 as a fraction of frame height, with no span
    // remapping; for example, a card.width of 0.3 gives a half height of 0.2.
    const double half_height = card.width / 2 * 4 / 3;
    const int y0 = static_cast<int>((card.y - half_height) * frame.height) + 2;
    const int y1 = static_cast<int>((card.y + half_height) * frame.height) - 2;

    const Mean whole = mean_of(frame, x0, y0, x1 - x0, y1 - y0);
    // What the card should decode as: each channel of the white, times the card's reflectance,
    // sRGB-encoded to 8 bits.
    const Mean model{level(c.white.r * card.reflectance), level(c.white.g * card.reflectance),
                     level(c.white.b * card.reflectance)};
    // Channel ratios test the hue regardless of brightness, within 0.2 %; green alone then checks
    // the level, within 0.5 %.
    EXPECT_NEAR(whole.r / whole.g, model.r / model.g, 0.002 * model.r / model.g);
    EXPECT_NEAR(whole.b / whole.g, model.b / model.g, 0.002 * model.b / model.g);
    EXPECT_NEAR(whole.g, model.g, 0.005 * model.g);

    // A patch 1 % of the shorter side and at least 3 px: 42 px on the 4248-high photo, 7 on the
    // 960 photo and 6 in live view.
    const int side = std::max(3, static_cast<int>(std::lround(0.01 * std::min(frame.width, frame.height))));
    std::vector<double> red_green, blue_green;
    // The step is (extent − side) / 17, so at least 18 patch positions fit on each axis. max(1, …)
    // keeps the loop moving when the card is barely larger than a patch.
    for (int y = y0; y + side <= y1; y += std::max(1, (y1 - y0 - side) / 17)) {
      for (int x = x0; x + side <= x1; x += std::max(1, (x1 - x0 - side) / 17)) {
        const Mean click = mean_of(frame, x, y, side, side);
        red_green.push_back(click.r / click.g);
        blue_green.push_back(click.b / click.g);
      }
    }
    EXPECT_LE(spread(red_green), 0.0015);
    EXPECT_LE(spread(blue_green), 0.0015);
  }
}

// How far the luma of neighbouring pixels in columns [x0, x1) lies apart on
// average: about the grain's own spread on a flat backdrop.
double mean_luma_step(const std::vector<unsigned char>& ycc, const FrameLayout& layout, int x0,
                      int x1) {
  // Sums the absolute luma difference of each horizontal neighbour pair, reading Y at every third
  // byte. The unsigned chars are promoted to int before subtracting, so nothing wraps.
  double sum = 0;
  for (int y = 0; y < layout.height; ++y) {
    const unsigned char* row = ycc.data() + 3 * static_cast<std::size_t>(y) * layout.width;
    for (int x = x0; x + 1 < x1; ++x) sum += std::abs(row[3 * x] - row[3 * (x + 1)]);
  }
  // Divided by the pair count: (x1 − x0 − 1) per row, times the rows.
  return sum / (static_cast<double>(x1 - x0 - 1) * layout.height);
}

// With no card the backdrop is flat, so the luma step past column 8192 must stay within 10 % of
// the step in the first 8192 columns. This holds from double that width up to 2^20 columns.
TEST(VirtualFrame, RowsWiderThanTheWidestPhotoCarryTheSameGrainThroughout) {
  constexpr int widest_photo = 8192;
  const FrameLayout layouts[] = {
      {2 * widest_photo, 256, 0, 1}, {300000, 4, 0, 1}, {1 << 20, 2, 0, 1}};
  for (const FrameLayout& layout : layouts) {
    SCOPED_TRACE(layout.width);
    const FrameRenderer renderer(7);
    BodyRandom random(7);
    std::vector<unsigned char> ycc;
    renderer.render(layout, CardPlacement{.present = false}, neutral, random, ycc);
    // Three bytes per pixel, for every pixel of even the million-wide row.
    ASSERT_EQ(ycc.size(), 3u * layout.width * layout.height);
    const double within = mean_luma_step(ycc, layout, 0, widest_photo);
    EXPECT_NEAR(mean_luma_step(ycc, layout, widest_photo, layout.width), within, 0.1 * within);
  }
}

// A solid 16×16 patch of each YCbCr triple is encoded and decoded. The first pixel must equal
// decoded_rgb's prediction exactly, including strongly coloured and near-black or near-white
// values.
TEST(VirtualFrame, ThePixelModelMatchesTheDecoder) {
  struct Pixel {
    int y, cb, cr;
  };
  const Pixel cases[] = {{128, 128, 128}, {77, 129, 127}, {77, 126, 131}, {60, 131, 125},
                         {200, 90, 170},  {12, 170, 90},  {250, 60, 200}, {3, 200, 60}};
  for (const Pixel& c : cases) {
    std::vector<unsigned char> ycc;
    for (int i = 0; i < 16 * 16; ++i) ycc.insert(ycc.end(), {static_cast<unsigned char>(c.y),
                                                             static_cast<unsigned char>(c.cb),
                                                             static_cast<unsigned char>(c.cr)});
    JpegEncoder encoder;
    const Decoded frame = decode(encoder.encode(ycc, 16, 16, {}));
    ASSERT_EQ(frame.rgb.size(), 3u * 16 * 16);
    const DecodedRgb expected = decoded_rgb(c.y, c.cb, c.cr);
    EXPECT_EQ((std::vector<int>{frame.rgb[0], frame.rgb[1], frame.rgb[2]}),
              (std::vector<int>{expected.r, expected.g, expected.b}))
        << c.y << " " << c.cb << " " << c.cr;
  }
}

// Uses a flat mid-grey 64×48 frame with a real EXIF segment from exif_segment.
TEST(VirtualFrame, IsABaselineJpegWithItsExifFirstAndFullChroma) {
  std::vector<unsigned char> ycc(3 * 64 * 48, 128);
  ShotRecord record;
  record.width = 64;
  record.height = 48;
  const auto exif = exif_segment(record);
  JpegEncoder encoder;
  const auto jpeg = encoder.encode(ycc, 64, 48, exif);
  // Long enough to hold the two-byte SOI, the whole EXIF segment and more after it, so the
  // comparison below stays in range.
  ASSERT_GT(jpeg.size(), 4 + exif.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
  // Offset 2 skips the SOI marker.
  EXPECT_TRUE(std::equal(exif.begin(), exif.end(), bytes + 2)) << "the EXIF right after SOI";
  const std::vector<unsigned char> start_of_frame{0xFF, 0xC0};
  // Any 0xFF 0xC0 (SOF0) pair in the stream counts as the frame header.
  EXPECT_NE(std::search(bytes, bytes + jpeg.size(), start_of_frame.begin(), start_of_frame.end()),
            bytes + jpeg.size())
      << "a baseline frame header";
  const Decoded frame = decode(jpeg);
  EXPECT_EQ(frame.subsampling, TJSAMP_444);
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 48);
}

}  // namespace
}  // namespace kestrane::camera::testing
