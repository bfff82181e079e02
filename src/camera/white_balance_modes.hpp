#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane::camera {

// The white-balance mode written to put the body on a colour temperature.
inline constexpr std::uint32_t wb_mode_colour_temperature = 9;

// "Daylight", "Colour temperature" …, or "mode {n}" for a code without a name.
std::string wb_mode_name(std::int32_t code);

// The nominal Kelvin of a preset mode; none for Auto, Custom, colour
// temperature and unknown codes.
std::optional<std::uint32_t> wb_nominal_kelvin(std::int32_t code);

// The mode code of a preset the page may choose by name ("daylight" …).
std::optional<std::uint32_t> wb_preset_code(std::string_view preset);

// Whether a mode the body lists as allowed is a colour-temperature mode.
bool is_colour_temperature_mode(std::int32_t code);

}  // namespace kestrane::camera
