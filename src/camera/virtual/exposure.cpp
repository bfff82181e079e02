/*
 * Turns a scene and the body's settings into the linear colour a perfect white reflector takes in
 * one exposure, plus the ISO code, white-balance mode and Kelvin the body records. expose counts
 * stops against the ISO 100, f/8, 1/125 base and mixes flash and ambient light by strength into
 * one mired value and tint. It then subtracts the mireds white_balance renders with and passes the
 * resulting temperature, tint and luminance to locus_colour.
 */
#include "camera/virtual/exposure.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrane::camera {

namespace {

// Ascending, so iso_speed's strict comparison keeps the smaller speed on a tie.
constexpr std::array standard_speeds{
    25,    32,    40,    50,    64,    80,    100,   125,   160,   200,   250,   320,  400,
    500,   640,   800,   1000,  1250,  1600,  2000,  2500,  3200,  4000,  5000,  6400, 8000,
    10000, 12800, 16000, 20000, 25600, 32000, 40000, 51200, 64000, 80000, 102400};

double mired(double kelvin) { return 1e6 / kelvin; }

// The white balance the body renders with, in mireds, and the Kelvin it
// records for it.
struct WbSetting {
  double mireds;
  std::int32_t exif_mode;
  std::int32_t kelvin;
};

// Kelvin recorded for each preset mode; 0 marks a mode with no temperature here, which
// white_balance renders as daylight but still records as 0.
std::int32_t preset_kelvin(std::uint32_t mode) {
  switch (mode) {
    case 1:
      return 5200;
    case 2:
      return 6000;
    case 3:
      return 3200;
    case 4:
      return 4000;
    case 5:
      return 6000;
    case 8:
      return 7000;
    default:
      return 0;
  }
}

WbSetting white_balance(const Scene& scene, const BodySettings& settings, double light_mired,
                        double auto_error) {
  // Each amber step moves the rendering by 5 mireds; auto white balance ignores the shift.
  const double amber = 5.0 * settings.shift_ab;
  const auto mode = static_cast<std::int32_t>(settings.wb_mode);
  if (settings.wb_mode == wb_auto) {
    // Auto follows the light itself, off by auto_error: 178.6 mireds (5600 K) with error +10
    // records round(1e6 / 188.6) = 5302 K.
    const double mireds = light_mired + auto_error;
    return {mireds, mode, static_cast<std::int32_t>(std::lround(1e6 / mireds))};
  }
  // Kelvin mode on a scene that shoots custom renders and records the scene's custom Kelvin
  // instead of the dialled one.
  const bool custom =
      settings.wb_mode == wb_custom ||
      (settings.wb_mode == wb_kelvin && scene.kelvin_support == KelvinSupport::shoots_custom);
  if (custom) {
    return {mired(scene.custom_kelvin) - amber, static_cast<std::int32_t>(wb_custom),
            scene.custom_kelvin};
  }
  const std::int32_t kelvin = settings.wb_mode == wb_kelvin
                                  ? static_cast<std::int32_t>(settings.kelvin)
                                  : preset_kelvin(settings.wb_mode);
  // A mode the body does not know renders like daylight.
  const std::int32_t rendered = kelvin > 0 ? kelvin : 5200;
  return {mired(rendered) - amber, mode, kelvin};
}

}  // namespace

double nominal_stops(int code_delta) {
  const int a = std::abs(code_delta);
  // For example -13: 13 % 8 = 5, counted as 2/3, giving -(1 + 2/3) = -1.667 stops.
  const int rest = a % 8;
  double fraction = rest / 8.0;
  if (rest == 3) fraction = 1.0 / 3;
  if (rest == 4) fraction = 0.5;
  if (rest == 5) fraction = 2.0 / 3;
  const double stops = a / 8 + fraction;
  return code_delta < 0 ? -stops : stops;
}

int iso_speed(std::uint32_t code) {
  const double x = 100 * std::exp2((static_cast<double>(code) - 72) / 8);
  int best = standard_speeds.front();
  for (const int speed : standard_speeds) {
    if (std::abs(std::log(speed / x)) < std::abs(std::log(best / x))) best = speed;
  }
  return best;
}

Exposure expose(const Scene& scene, const BodySettings& settings, const ExposureInput& input) {
  // Auto ISO, code 0, exposes and records the body's pick.
  const std::uint32_t iso = settings.iso == 0 ? iso_auto_pick : settings.iso;
  const auto delta = [](std::uint32_t code, std::uint32_t base) {
    return static_cast<int>(code) - static_cast<int>(base);
  };
  double gain_stops = nominal_stops(delta(iso, iso_100)) -
                      nominal_stops(delta(settings.aperture, aperture_f8)) + input.jitter_stops;
  if (scene.ae_dial == AeDial::aperture_priority) {
    // Only the low byte counts, as a signed eighth-stop code: 0xF8 is -8, one stop down.
    gain_stops += nominal_stops(static_cast<std::int8_t>(settings.compensation & 0xFF));
  }
  // A larger shutter code is a shorter exposure, so it takes light away; the flash is not scaled
  // by it.
  const double shutter_stops = -nominal_stops(delta(settings.shutter, shutter_125));
  const double flash = input.photo && scene.flash_fires ? std::exp2(scene.flash.level) : 0.0;
  const double ambient = std::exp2(scene.ambient.level + shutter_stops);
  const double light = flash + ambient;
  // Weighted by each light's strength; ambient is always above zero, so the division is safe from
  // zero.
  const double light_mired =
      (flash * mired(scene.flash.kelvin) + ambient * mired(scene.ambient.kelvin)) / light;
  const double light_duv = (flash * scene.flash.duv + ambient * scene.ambient.duv) / light;

  const WbSetting wb = white_balance(scene, settings, light_mired, input.auto_wb_error);
  const ReferenceWhite& white = reference_white();
  const double cast = scene.kelvin_gain * (light_mired - wb.mireds);
  // Only the reference white measures neutral, so the cast is applied to it, then clamped to
  // 1700..15000 K.
  const double card_mired = std::clamp(mired(white.kelvin) + cast, mired(15000), mired(1700));
  const double duv = light_duv + scene.duv_per_shift_step * settings.shift_gm + white.duv;
  const double luminance = light * std::exp2(gain_stops);
  return {locus_colour(1e6 / card_mired, duv, luminance), iso, wb.exif_mode, wb.kelvin};
}

}  // namespace kestrane::camera
