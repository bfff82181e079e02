#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "camera/sdk.hpp"

namespace kestrane::camera {

// The settings a simulated body starts with and what it offers.
struct VirtualBody {
  bool session_open = false;
  std::map<PropertyId, std::vector<std::byte>> values;
  std::map<PropertyId, std::vector<std::int32_t>> choices;

  static VirtualBody booth_default();
};

}  // namespace kestrane::camera
