#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/shared_bytes.hpp"
#include "eyedropper/display_capture.hpp"
#include "eyedropper/marked_lock.hpp"

namespace kestrane::eyedropper {

struct FrameGeometry {
  std::uint32_t id, width, height;
  std::int32_t x, y;
};

struct FrameSize {
  std::uint32_t width, height;
  double scale_factor;
};

// The eyedropper's shared state: the sample size of the current pick and the frames
// it froze. Each field has a lock of its own and no operation holds both, so there is
// no lock order to keep. Readers take out what they need and work on that outside
// the lock; the pixels are handed out by reference, never copied, and stay whole
// for their holder after the frames are replaced.
class FrameStore {
 public:
  void replace_frames(std::vector<DisplayCapture> frames);
  void clear_frames();
  void set_sample_size(std::uint32_t size);
  std::uint32_t sample_size() const;
  std::vector<FrameGeometry> geometry() const;
  std::optional<SharedBytes> pixels(std::uint32_t id) const;
  std::optional<FrameSize> size(std::uint32_t id) const;

 private:
  MarkedLock<std::uint32_t> sample_size_{0};
  MarkedLock<std::vector<DisplayCapture>> frames_;
};

}  // namespace kestrane::eyedropper
