#pragma once

#include <cstdint>
#include <string>

namespace kestrane::camera {

// The body's exposure codes named as a photographer reads them on the camera.
// ISO, aperture and shutter codes step in eighths of a stop; the compensation
// code is a signed eighth-stop count in its low byte.

// "Auto" for 0, else "ISO " and the nearest marked speed.
std::string iso_label(std::uint32_t code);
// "f/" and the nearest marked f-number; "—" for 0 and 0xFFFFFFFF.
std::string aperture_label(std::uint32_t code);
// 30" … 1/8000 as the body marks them; "Bulb" for 0x0C; "—" for the rest.
std::string shutter_label(std::uint32_t code);
// "0", "+1/3", "-1 2/3" …
std::string compensation_label(std::uint32_t code);
// The shooting mode: "Program", "Tv", "Av", "Manual", "Bulb" or "Mode {n}".
std::string ae_mode_name(std::uint32_t code);

}  // namespace kestrane::camera
