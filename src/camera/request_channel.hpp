#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "camera/clock.hpp"
#include "camera/requests.hpp"

namespace kestrane::camera {

// Unbounded, first in first out. The camera thread holds the one receiving
// end; when it goes, every queued request is dropped with its reply channel.
class RequestChannel {
 public:
  // False when the receiving end is gone; the request is dropped.
  bool send(CameraRequest request);
  // Tells the receiver that nothing more will come.
  void close_sending();

  struct Received {
    std::optional<CameraRequest> request;
    bool sending_closed = false;
  };
  Received receive_until(Clock& clock, TimePoint deadline);
  void close_receiving();

 private:
  std::mutex mutex_;
  std::condition_variable signal_;
  std::deque<CameraRequest> queue_;
  bool sending_closed_ = false;
  bool receiving_closed_ = false;
};

// The receiving end: closes the channel's receiving side however the camera
// thread ends.
class RequestReceiver {
 public:
  explicit RequestReceiver(std::shared_ptr<RequestChannel> channel)
      : channel_(std::move(channel)) {}
  RequestReceiver(RequestReceiver&&) noexcept = default;
  RequestReceiver& operator=(RequestReceiver&&) = delete;
  ~RequestReceiver() {
    if (channel_) channel_->close_receiving();
  }

  RequestChannel::Received receive_until(Clock& clock, TimePoint deadline) {
    return channel_->receive_until(clock, deadline);
  }

 private:
  std::shared_ptr<RequestChannel> channel_;
};

}  // namespace kestrane::camera
