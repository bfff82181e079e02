#pragma once

#include <utility>

#include "camera/sdk.hpp"

namespace kestrane::camera {

// Owns one SDK reference and gives it back exactly once. Lives and dies on the
// camera thread, the thread that obtained it.
class SdkRef {
 public:
  SdkRef() = default;
  SdkRef(CameraSdk& sdk, RawRef raw) : sdk_(&sdk), raw_(raw) {}
  SdkRef(SdkRef&& other) noexcept
      : sdk_(other.sdk_), raw_(std::exchange(other.raw_, RawRef::null)) {}
  SdkRef& operator=(SdkRef&& other) noexcept {
    if (this != &other) {
      reset();
      sdk_ = other.sdk_;
      raw_ = std::exchange(other.raw_, RawRef::null);
    }
    return *this;
  }
  SdkRef(const SdkRef&) = delete;
  SdkRef& operator=(const SdkRef&) = delete;
  ~SdkRef() { reset(); }

  RawRef get() const { return raw_; }
  explicit operator bool() const { return raw_ != RawRef::null; }

  void reset() {
    if (raw_ != RawRef::null) sdk_->EdsRelease(std::exchange(raw_, RawRef::null));
  }

 private:
  CameraSdk* sdk_ = nullptr;
  RawRef raw_ = RawRef::null;
};

}  // namespace kestrane::camera
