/*
 * A mutex-guarded deque with one condition variable shared by senders and the receiver. send
 * pushes and wakes waiters, and close_sending wakes them to report the end. receive_until waits
 * for a request, the close, or the deadline. close_receiving empties the queue so later sends
 * fail.
 */
#include "camera/request_channel.hpp"

namespace kestrane::camera {

bool RequestChannel::send(CameraRequest request) {
  {
    std::lock_guard lock(mutex_);
    if (receiving_closed_) return false;
    queue_.push_back(std::move(request));
  }
  signal_.notify_all();
  return true;
}

void RequestChannel::close_sending() {
  {
    std::lock_guard lock(mutex_);
    sending_closed_ = true;
  }
  signal_.notify_all();
}

RequestChannel::Received RequestChannel::receive_until(Clock& clock, TimePoint deadline) {
  std::unique_lock lock(mutex_);
  clock.wait_until(lock, signal_, deadline, [this] { return !queue_.empty() || sending_closed_; });
  Received received;
  // Queued requests are handed out before the close is reported, so nothing sent before
  // close_sending is lost.
  if (!queue_.empty()) {
    received.request.emplace(std::move(queue_.front()));
    queue_.pop_front();
  } else {
    // Empty with sending still open means the deadline passed.
    received.sending_closed = sending_closed_;
  }
  return received;
}

void RequestChannel::close_receiving() {
  std::deque<CameraRequest> dropped;
  {
    std::lock_guard lock(mutex_);
    receiving_closed_ = true;
    dropped.swap(queue_);
  }
  // Dropping the requests outside the lock wakes their commands.
}

}  // namespace kestrane::camera
