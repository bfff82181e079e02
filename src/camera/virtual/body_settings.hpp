#pragma once

#include <cstdint>

#include "camera/sdk.hpp"

namespace kestrane::camera {

inline constexpr std::uint32_t wb_auto = 0;
inline constexpr std::uint32_t wb_flash = 5;
inline constexpr std::uint32_t wb_custom = 6;
inline constexpr std::uint32_t wb_kelvin = 9;

inline constexpr std::uint32_t ae_av = 2;
inline constexpr std::uint32_t ae_manual = 3;

// The codes each exposure is counted from: ISO 100, f/8 and 1/125.
inline constexpr std::uint32_t iso_100 = 72;
inline constexpr std::uint32_t aperture_f8 = 56;
inline constexpr std::uint32_t shutter_125 = 0x70;
// What the body picks on Auto ISO: ISO 400.
inline constexpr std::uint32_t iso_auto_pick = 88;

// The settings a body holds, in its own property codes.
struct BodySettings {
  std::uint32_t iso = iso_100;
  std::uint32_t aperture = aperture_f8;
  std::uint32_t shutter = shutter_125;
  std::uint32_t compensation = 0;
  std::uint32_t wb_mode = wb_kelvin;
  std::uint32_t kelvin = 5600;
  std::int32_t shift_ab = 0;
  std::int32_t shift_gm = 0;
  std::uint32_t evf_output = evf_output_camera;
  std::uint32_t evf_mode = evf_mode_off;
  std::uint32_t save_to = 1;

  bool live_view_on() const {
    return evf_mode == evf_mode_on && (evf_output & evf_output_computer) != 0;
  }
};

}  // namespace kestrane::camera
