#pragma once

#include <cstdint>

#include "camera/virtual/body_settings.hpp"
#include "camera/virtual/card_colour.hpp"
#include "camera/virtual/scene.hpp"

namespace kestrane::camera {

// Stops between two eighth-stop codes, the third-stop marks (+3, +5) and the
// half (+4) counted as the page counts them.
double nominal_stops(int code_delta);

// The ISO speed a body names for an ISO code: the standard speed nearest on
// a log scale, the smaller on a tie.
int iso_speed(std::uint32_t code);

// One exposure of the scene: the flash fires only for a photo.
struct ExposureInput {
  bool photo = true;
  double jitter_stops = 0;
  // Auto white balance lands this many mireds off the light.
  double auto_wb_error = 0;
};

// How one exposure renders the scene's neutral surfaces (as the linear
// colour of a perfect white reflector) and what the body records of it.
struct Exposure {
  LinearRgb white;
  std::uint32_t iso_code = 0;
  std::int32_t wb_mode = 0;
  std::int32_t kelvin = 0;
};

Exposure expose(const Scene& scene, const BodySettings& settings, const ExposureInput& input);

}  // namespace kestrane::camera
