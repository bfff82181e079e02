#pragma once

#include <future>
#include <memory>

#include "camera/camera_service.hpp"
#include "fake_clock.hpp"
#include "fake_sdk.hpp"

namespace kestrane::camera::testing {

// A camera service with its real thread over a fake SDK and a fake clock.
struct ServiceHarness {
  ServiceHarness() {
    sdk->add_body(named_body("Canon EOS R6"));
    service = std::make_unique<CameraService>(sdk, clock);
  }
  ~ServiceHarness() { sdk->release_hold(); }

  template <typename F>
  auto later(F f) {
    return std::async(std::launch::async, std::move(f));
  }

  std::shared_ptr<FakeSdk> sdk = std::make_shared<FakeSdk>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::unique_ptr<CameraService> service;
};

template <typename T>
bool ready(const std::future<T>& future) {
  return future.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
}

}  // namespace kestrane::camera::testing
