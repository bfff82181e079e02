/*
 * Serialises sends under one lock and turns channel failures into reply text.
 */
#include "camera/request_sender.hpp"

namespace kestrane::camera {

std::optional<std::string> CameraRequestSender::send(CameraRequest request) {
  std::lock_guard lock(mutex_);
  if (broken_) return thread_poisoned_text;
  try {
    if (!channel_->send(std::move(request))) return thread_stopped_text;
  } catch (...) {
    broken_ = true;
    return thread_poisoned_text;
  }
  return std::nullopt;
}

}  // namespace kestrane::camera
