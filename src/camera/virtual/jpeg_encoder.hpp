#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace kestrane::camera {

// libturbojpeg's compressor with one output buffer kept between frames, so a
// 24-megapixel photo costs no fresh allocation.
class JpegEncoder {
 public:
  JpegEncoder();
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // 8-bit RGB rows in, a JPEG out with `app1` (a whole segment, or nothing)
  // right after the start-of-image marker in place of the JFIF header.
  // Empty when the library fails.
  std::vector<std::byte> encode(std::span<const unsigned char> rgb, int width, int height,
                                std::span<const unsigned char> app1);

 private:
  struct Buffer;
  void* handle_ = nullptr;
  std::unique_ptr<Buffer> buffer_;
};

}  // namespace kestrane::camera
