/*
 * Maps white-balance mode codes to display names, nominal Kelvin and the preset names the page
 * uses, all from one fixed table searched linearly. A separate list holds the codes counted as
 * colour temperature, which the body may list among its allowed modes.
 */
#include "camera/white_balance_modes.hpp"

#include <algorithm>
#include <array>

namespace kestrane::camera {

namespace {

struct WbMode {
  std::int32_t code;
  std::string_view name;
  std::optional<std::uint32_t> nominal_kelvin;
  std::string_view preset;  // empty: cannot be chosen by name
};

// Code 7 is absent, so it reads as "mode 7" with no nominal Kelvin; Custom and Colour temperature
// have empty presets and cannot be picked by name.
constexpr std::array<WbMode, 9> wb_modes{{
    {0, "Auto", std::nullopt, "auto"},
    {1, "Daylight", 5200, "daylight"},
    {2, "Cloudy", 6000, "cloudy"},
    {3, "Tungsten", 3200, "tungsten"},
    {4, "Fluorescent", 4000, "fluorescent"},
    {5, "Flash", 6000, "flash"},
    {6, "Custom", std::nullopt, ""},
    {8, "Shade", 7000, "shade"},
    {9, "Colour temperature", std::nullopt, ""},
}};

// Bodies list several colour-temperature variants; only 9 is ever written.
constexpr std::array<std::int32_t, 4> colour_temperature_modes{9, 24, 25, 26};

const WbMode* find_mode(std::int32_t code) {
  const auto found = std::ranges::find(wb_modes, code, &WbMode::code);
  return found == wb_modes.end() ? nullptr : &*found;
}

}  // namespace

std::string wb_mode_name(std::int32_t code) {
  const WbMode* mode = find_mode(code);
  // Code 8 gives "Shade"; 42 gives "mode 42".
  return mode ? std::string(mode->name) : "mode " + std::to_string(code);
}

std::optional<std::uint32_t> wb_nominal_kelvin(std::int32_t code) {
  const WbMode* mode = find_mode(code);
  return mode ? mode->nominal_kelvin : std::nullopt;
}

std::optional<std::uint32_t> wb_preset_code(std::string_view preset) {
  // Without this check an empty name would match Custom's empty preset and answer 6.
  if (preset.empty()) return std::nullopt;
  // The match is exact and case-sensitive: "daylight" gives 1, "Daylight" gives none.
  const auto found = std::ranges::find(wb_modes, preset, &WbMode::preset);
  if (found == wb_modes.end()) return std::nullopt;
  return static_cast<std::uint32_t>(found->code);
}

bool is_colour_temperature_mode(std::int32_t code) {
  return std::ranges::find(colour_temperature_modes, code) != colour_temperature_modes.end();
}

}  // namespace kestrane::camera
