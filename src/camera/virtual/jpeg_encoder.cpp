#include "camera/virtual/jpeg_encoder.hpp"

#include <turbojpeg.h>

#include <cstring>

namespace kestrane::camera {

namespace {

constexpr int quality = 90;
// Every pixel keeps its own chroma, so a chroma block covers 8 x 8 pixels
// rather than 16 x 16: the renderer's per-block chroma offsets, which make the
// rounding of flat blocks average out, then vary finely enough to do so within
// a click-sized patch.
constexpr int subsampling = TJSAMP_444;

// The length of a JFIF APP0 at `at`, or 0 when there is none.
std::size_t jfif_length(const unsigned char* jpeg, std::size_t size, std::size_t at) {
  if (at + 4 > size || jpeg[at] != 0xFF || jpeg[at + 1] != 0xE0) return 0;
  return 2 + ((static_cast<std::size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3]);
}

}  // namespace

struct JpegEncoder::Buffer {
  unsigned char* data = nullptr;
  unsigned long capacity = 0;
  ~Buffer() { tjFree(data); }
};

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()), buffer_(std::make_unique<Buffer>()) {}

JpegEncoder::~JpegEncoder() {
  if (handle_) tjDestroy(handle_);
}

std::vector<std::byte> JpegEncoder::encode(std::span<const unsigned char> rgb, int width,
                                           int height, std::span<const unsigned char> app1) {
  if (!handle_) return {};
  const unsigned long needed = tjBufSize(width, height, subsampling);
  if (buffer_->capacity < needed) {
    tjFree(buffer_->data);
    buffer_->data = tjAlloc(static_cast<int>(needed));
    buffer_->capacity = buffer_->data ? needed : 0;
    if (!buffer_->data) return {};
  }
  unsigned long size = buffer_->capacity;
  if (tjCompress2(handle_, rgb.data(), width, 0, height, TJPF_RGB, &buffer_->data, &size,
                  subsampling, quality, TJFLAG_NOREALLOC) != 0) {
    return {};
  }
  const unsigned char* jpeg = buffer_->data;
  const std::size_t rest = 2 + jfif_length(jpeg, size, 2);
  std::vector<std::byte> out(2 + app1.size() + (size - rest));
  std::memcpy(out.data(), jpeg, 2);
  if (!app1.empty()) std::memcpy(out.data() + 2, app1.data(), app1.size());
  std::memcpy(out.data() + 2 + app1.size(), jpeg + rest, size - rest);
  return out;
}

}  // namespace kestrane::camera
