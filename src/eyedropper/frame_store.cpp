/*
 * Implements FrameStore on two MarkedLock fields: writers swap or assign inside a write, and
 * readers build their result inside a read and return it, so nothing from inside the locked vector
 * is used after the lock is released. Frames are found by id with a linear search.
 */
#include "eyedropper/frame_store.hpp"

#include <algorithm>
#include <utility>

namespace kestrane::eyedropper {

namespace {

const DisplayCapture* find_frame(const std::vector<DisplayCapture>& frames, std::uint32_t id) {
  // The projection compares each frame's id; when two frames share an id, the earlier one is
  // returned.
  const auto found = std::ranges::find(frames, id, &DisplayCapture::id);
  return found == frames.end() ? nullptr : &*found;
}

}  // namespace

void FrameStore::replace_frames(std::vector<DisplayCapture> frames) {
  // The old frames are freed after the lock is released: tens of megabytes each.
  frames_.write([&](auto& stored) { stored.swap(frames); });
}

// Going through replace_frames means the cleared frames are also freed after the lock is released.
void FrameStore::clear_frames() { replace_frames({}); }

void FrameStore::set_sample_size(std::uint32_t size) {
  sample_size_.write([size](auto& stored) { stored = size; });
}

std::uint32_t FrameStore::sample_size() const {
  return sample_size_.read([](const auto& stored) { return stored; });
}

std::vector<FrameGeometry> FrameStore::geometry() const {
  return frames_.read([](const auto& frames) {
    std::vector<FrameGeometry> copied;
    copied.reserve(frames.size());
    for (const DisplayCapture& f : frames) copied.push_back({f.id, f.width, f.height, f.x, f.y});
    return copied;
  });
}

std::optional<SharedBytes> FrameStore::pixels(std::uint32_t id) const {
  return frames_.read([id](const auto& frames) -> std::optional<SharedBytes> {
    const DisplayCapture* frame = find_frame(frames, id);
    if (!frame) return std::nullopt;
    // The handle is returned out of the lambda, so the caller holds it after the shared lock is
    // gone.
    return frame->pixels;
  });
}

std::optional<FrameSize> FrameStore::size(std::uint32_t id) const {
  return frames_.read([id](const auto& frames) -> std::optional<FrameSize> {
    const DisplayCapture* frame = find_frame(frames, id);
    if (!frame) return std::nullopt;
    return FrameSize{frame->width, frame->height, frame->scale_factor};
  });
}

}  // namespace kestrane::eyedropper
