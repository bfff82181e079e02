#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "camera/request_channel.hpp"

namespace kestrane::camera {

inline constexpr const char* thread_poisoned_text = "camera thread is poisoned";
inline constexpr const char* thread_stopped_text = "camera thread has stopped";

// camera_request_sender: the one sending end, shared by every command. The lock
// is held for one send only. A send that fails while holding it leaves the
// broken mark, and from then on nothing is sent.
class CameraRequestSender {
 public:
  explicit CameraRequestSender(std::shared_ptr<RequestChannel> channel)
      : channel_(std::move(channel)) {}
  ~CameraRequestSender() { channel_->close_sending(); }
  CameraRequestSender(const CameraRequestSender&) = delete;
  CameraRequestSender& operator=(const CameraRequestSender&) = delete;

  // Empty on success, else the failure text.
  std::optional<std::string> send(CameraRequest request);

 private:
  std::mutex mutex_;
  bool broken_ = false;
  std::shared_ptr<RequestChannel> channel_;
};

}  // namespace kestrane::camera
