#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace kestrane::eyedropper {

// A value behind a reader-writer lock that remembers a holder failing while it held
// it. Whatever such a holder left half done can no longer be trusted, so every later
// access ends the process instead of answering from it.
template <typename T>
class MarkedLock {
 public:
  explicit MarkedLock(T value = {}) : value_(std::move(value)) {}

  template <typename F>
  decltype(auto) read(F&& f) const {
    std::shared_lock lock(mutex_);
    const Mark mark(*this);
    return std::forward<F>(f)(std::as_const(value_));
  }

  template <typename F>
  decltype(auto) write(F&& f) {
    std::unique_lock lock(mutex_);
    const Mark mark(*this);
    return std::forward<F>(f)(value_);
  }

 private:
  // Checks the mark on entry and sets it when the holder leaves by an exception.
  class Mark {
   public:
    explicit Mark(const MarkedLock& lock) : lock_(lock), exceptions_(std::uncaught_exceptions()) {
      if (lock_.broken_) {
        std::fputs("internal error: the frame store was left broken by a failed holder\n", stderr);
        std::abort();
      }
    }
    ~Mark() {
      if (std::uncaught_exceptions() > exceptions_) lock_.broken_ = true;
    }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

   private:
    const MarkedLock& lock_;
    int exceptions_;
  };

  mutable std::shared_mutex mutex_;
  mutable std::atomic<bool> broken_ = false;
  T value_;
};

}  // namespace kestrane::eyedropper
