#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "camera/clock.hpp"

namespace kestrane::camera {

namespace detail {

template <typename T>
struct ReplySlot {
  std::mutex mutex;
  std::condition_variable signal;
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_gone = false;
};

}  // namespace detail

// The camera thread's end of one command's reply. Sending takes a brief lock
// and never waits for the command; a reply nobody waits for is dropped.
template <typename T>
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<detail::ReplySlot<T>> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      hang_up();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ~ReplySender() { hang_up(); }

  void send(T value) {
    const auto slot = std::exchange(slot_, nullptr);
    if (!slot) return;
    {
      std::lock_guard lock(slot->mutex);
      if (!slot->receiver_gone) slot->value.emplace(std::move(value));
      slot->sender_gone = true;
    }
    slot->signal.notify_all();
  }

 private:
  // A request dropped unanswered must wake its command at once.
  void hang_up() {
    const auto slot = std::exchange(slot_, nullptr);
    if (!slot) return;
    {
      std::lock_guard lock(slot->mutex);
      slot->sender_gone = true;
    }
    slot->signal.notify_all();
  }

  std::shared_ptr<detail::ReplySlot<T>> slot_;
};

template <typename T>
class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<detail::ReplySlot<T>> slot) : slot_(std::move(slot)) {}
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) = delete;
  ~ReplyReceiver() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_gone = true;
    slot_->value.reset();
  }

  // The reply, or nothing when the deadline passed or the sender went away
  // without one.
  std::optional<T> wait(Clock& clock, std::optional<TimePoint> deadline) {
    std::unique_lock lock(slot_->mutex);
    clock.wait_until(lock, slot_->signal, deadline,
                     [this] { return slot_->value.has_value() || slot_->sender_gone; });
    return std::exchange(slot_->value, std::nullopt);
  }

 private:
  std::shared_ptr<detail::ReplySlot<T>> slot_;
};

template <typename T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply_channel() {
  auto slot = std::make_shared<detail::ReplySlot<T>>();
  return {ReplySender<T>(slot), ReplyReceiver<T>(slot)};
}

}  // namespace kestrane::camera
