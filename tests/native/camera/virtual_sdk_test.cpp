/*
 * Checks that CameraService, given the simulated SDK and a steady clock, connects to the simulated
 * body, reports its default model name, and can disconnect and connect again.
 */
#include "camera/virtual/virtual_sdk.hpp"

#include <gtest/gtest.h>

#include "camera/camera_service.hpp"

namespace kestrane::camera {
namespace {

TEST(VirtualCamera, TheProgramConnectsToTheSimulatedBody) {
  CameraService service(make_virtual_camera_sdk(), std::make_shared<SteadyClock>());
  const auto connected = service.connect();
  ASSERT_TRUE(connected) << connected.error();
  EXPECT_EQ(connected->model, "Canon EOS Simulated");
  EXPECT_TRUE(service.status().connected);
  EXPECT_TRUE(service.disconnect());
  EXPECT_FALSE(service.status().connected);
  EXPECT_TRUE(service.connect());
}

}  // namespace
}  // namespace kestrane::camera
