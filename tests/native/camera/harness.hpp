/*
 * Fixtures for camera-thread tests: a fake SDK holding one body, a fake clock, and the thread
 * state wired to both, all driven synchronously from the test's thread.
 */
#pragma once

#include <memory>
#include <string>

#include "camera/camera_thread_state.hpp"
#include "fake_clock.hpp"
#include "fake_sdk.hpp"

namespace kestrane::camera::testing {

inline constexpr const char* busy_tail =
    ": the camera is busy \u2014 it may still be saving the last photo, or a menu or image "
    "review is open on its screen. Close any menu on the camera, wait a moment and try again.";

// The camera thread's state over a fake SDK, driven from the test's own thread.
struct ThreadHarness {
  explicit ThreadHarness(std::string body_name = "Canon EOS R6")
      : ThreadHarness(named_body(std::move(body_name))) {}
  explicit ThreadHarness(FakeBody body) { sdk->add_body(std::move(body)); }

  std::shared_ptr<FakeSdk> sdk = std::make_shared<FakeSdk>();
  FakeClock clock;
  CameraStores stores;
  CameraFolders folders;
  NoIsoRecovery no_recovery;
  // Built from references to the members above, so it must stay declared after them.
  CameraThreadState thread{{*sdk, clock, stores, folders}, no_recovery, {}, {}};

  // Dereferences thread.session, so it needs a connected session.
  RawRef body() const { return thread.session->camera_ref.get(); }
};

}  // namespace kestrane::camera::testing
