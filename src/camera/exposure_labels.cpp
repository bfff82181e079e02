/*
 * Turns the body's raw exposure codes into the marks a photographer reads. ISO and aperture codes
 * are treated as base-two exponents counted in eighths of a stop and snapped to the nearest value
 * in a table of marks by comparing logarithms. Shutter codes index a fixed table by whole stop and
 * eighth offset. Compensation decodes a signed low byte, and shooting modes index a short list of
 * names.
 */
#include "camera/exposure_labels.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>
#include <string_view>

namespace kestrane::camera {

namespace {

constexpr std::string_view dash = "\u2014";

constexpr std::array<double, 37> iso_speeds{
    25,    32,    40,    50,    64,    80,    100,   125,   160,   200,   250,   320,  400,
    500,   640,   800,   1000,  1250,  1600,  2000,  2500,  3200,  4000,  5000,  6400, 8000,
    10000, 12800, 16000, 20000, 25600, 32000, 40000, 51200, 64000, 80000, 102400};

constexpr std::array<double, 28> f_numbers{1.0, 1.2, 1.4, 1.8, 2.0, 2.2, 2.5, 2.8, 3.2, 3.5,
                                           4.0, 4.5, 5.0, 5.6, 6.3, 7.1, 8.0, 9.0, 10,  11,
                                           13,  14,  16,  18,  20,  22,  25,  29};

// One row per whole stop from 30" (0x10) to 1/8000 (0xA0); the columns are the
// codes +0, +3, +4 and +5 (third and half stops). Other eighths have no mark.
constexpr std::uint32_t shutter_first_code = 0x10;
constexpr std::uint32_t shutter_last_code = 0xA0;
constexpr std::array<std::array<std::string_view, 4>, 19> shutter_marks{{
    {"30\"", "25\"", "20\"", "20\""},
    {"15\"", "13\"", "10\"", "10\""},
    {"8\"", "6\"", "6\"", "5\""},
    {"4\"", "3.2\"", "3\"", "2.5\""},
    {"2\"", "1.6\"", "1.5\"", "1.3\""},
    {"1\"", "0.8\"", "0.7\"", "0.6\""},
    {"0.5\"", "0.4\"", "0.3\"", "0.3\""},
    {"1/4", "1/5", "1/6", "1/6"},
    {"1/8", "1/10", "1/10", "1/13"},
    {"1/15", "1/20", "1/20", "1/25"},
    {"1/30", "1/40", "1/45", "1/50"},
    {"1/60", "1/80", "1/90", "1/100"},
    {"1/125", "1/160", "1/180", "1/200"},
    {"1/250", "1/320", "1/350", "1/400"},
    {"1/500", "1/640", "1/750", "1/800"},
    {"1/1000", "1/1250", "1/1500", "1/1600"},
    {"1/2000", "1/2500", "1/3000", "1/3200"},
    {"1/4000", "1/5000", "1/6000", "1/6400"},
    {"1/8000", dash, dash, dash},
}};

// Which column of shutter_marks an eighth-stop offset falls in; -1 for none.
constexpr std::array<int, 8> shutter_columns{0, -1, -1, 1, 2, 3, -1, -1};

constexpr std::array<std::string_view, 5> ae_modes{"Program", "Tv", "Av", "Manual", "Bulb"};

// The marked value nearest on a logarithmic scale to the value whose natural
// logarithm is `log_x`; a tie keeps the earlier (smaller) value. Working with
// the logarithm keeps codes far beyond the table finite, so they clamp to its
// last value.
double nearest_mark(std::span<const double> marks, double log_x) {
  // The first mark seeds the search, so the table must not be empty.
  double best = marks.front();
  double best_distance = std::abs(std::log(best) - log_x);
  for (const double mark : marks.subspan(1)) {
    const double distance = std::abs(std::log(mark) - log_x);
    if (distance < best_distance) {
      best = mark;
      best_distance = distance;
    }
  }
  return best;
}

// ln(base × 2^((code − origin) / step)).
double log_of_code(std::uint32_t code, double base, double origin, double step) {
  return std::log(base) + (static_cast<double>(code) - origin) / step * std::numbers::ln2;
}

}  // namespace

std::string iso_label(std::uint32_t code) {
  if (code == 0) return "Auto";
  // Code 72 is ISO 100 and each 8 codes doubles it: code 88 gives ln(100 × 2^2) = ln 400, which
  // lands exactly on the 400 mark.
  const double speed = nearest_mark(iso_speeds, log_of_code(code, 100, 72, 8));
  return "ISO " + std::to_string(static_cast<long>(speed));
}

std::string aperture_label(std::uint32_t code) {
  if (code == 0 || code == 0xFFFFFFFF) return std::string(dash);
  // Code 8 is f/1.0 and each 16 codes doubles the f-number: code 40 gives 2^2 = 4, shown as f/4,
  // and code 48 gives 2^2.5 ≈ 5.66, which snaps to 5.6.
  const double f = nearest_mark(f_numbers, log_of_code(code, 1, 8, 16));
  std::array<char, 16> digits{};
  // Whole f-numbers print with no decimal (f/4, f/11) and the rest with one (f/5.6).
  const int decimals = f == std::floor(f) ? 0 : 1;
  const auto end =
      std::to_chars(digits.begin(), digits.end(), f, std::chars_format::fixed, decimals).ptr;
  return "f/" + std::string(digits.begin(), end);
}

std::string shutter_label(std::uint32_t code) {
  if (code == 0x0C) return "Bulb";
  if (code < shutter_first_code || code > shutter_last_code) return std::string(dash);
  // The low three bits are the offset within a whole stop, and since 0x10 is a multiple of eight
  // they match the offset within the row. Code 0x5B is row (0x5B − 0x10) >> 3 = 9 with offset 3,
  // which is column 1, giving 1/20.
  const int column = shutter_columns[code & 7];
  if (column < 0) return std::string(dash);
  return std::string(shutter_marks[(code - shutter_first_code) >> 3][column]);
}

std::string compensation_label(std::uint32_t code) {
  // The low byte is read as two's complement: 0xFB is −5 eighths, whole 0 and fraction 2/3, giving
  // "-2/3"; 0x0B is 11 eighths, giving "+1 1/3".
  const int eighths = static_cast<std::int8_t>(code & 0xFF);
  const int magnitude = std::abs(eighths);
  const int whole = magnitude >> 3;
  const std::string_view sign = eighths > 0 ? "+" : "-";
  std::string_view fraction;
  // Offsets other than 3, 4 and 5 get no fraction and print as the whole part alone.
  switch (magnitude & 7) {
    case 3:
      fraction = "1/3";
      break;
    case 4:
      fraction = "1/2";
      break;
    case 5:
      fraction = "2/3";
      break;
    default:
      break;
  }
  // With no fraction and no whole stop the result is an unsigned "0", which also covers code 0.
  if (fraction.empty()) return whole > 0 ? std::string(sign) + std::to_string(whole) : "0";
  if (whole > 0) return std::string(sign) + std::to_string(whole) + " " + std::string(fraction);
  return std::string(sign) + std::string(fraction);
}

std::string ae_mode_name(std::uint32_t code) {
  // Codes 0 to 4 index the name list; any larger code is shown by its number.
  if (code < ae_modes.size()) return std::string(ae_modes[code]);
  return "Mode " + std::to_string(code);
}

}  // namespace kestrane::camera
