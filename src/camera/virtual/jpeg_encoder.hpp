#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace kestrane::camera {

// libjpeg's compressor at quality 90 for luma, every pixel keeping its own
// chroma, unquantised, so the renderer's chroma dither reaches the decoder as
// it was drawn. The output buffer is kept between frames, so a 24-megapixel
// photo costs no fresh allocation.
class JpegEncoder {
 public:
  // 8-bit YCbCr rows in, a baseline JPEG out with `app1` (a whole segment, or
  // nothing) right after the start-of-image marker. Empty when the library
  // fails.
  std::vector<std::byte> encode(std::span<const unsigned char> ycc, int width, int height,
                                std::span<const unsigned char> app1);

 private:
  std::vector<unsigned char> buffer_;
};

}  // namespace kestrane::camera
