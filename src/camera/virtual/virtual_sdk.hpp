#pragma once

#include <memory>

#include "camera/sdk.hpp"

namespace kestrane::camera {

// The product name of the simulated body.
inline constexpr const char* simulated_body_name = "Canon EOS Simulated";

// A stand-in for the maker's SDK with one simulated body attached: it lists the
// body, opens a session and keeps the body's properties. Operations it cannot
// simulate yet answer "not supported".
std::shared_ptr<CameraSdk> make_virtual_camera_sdk();

}  // namespace kestrane::camera
