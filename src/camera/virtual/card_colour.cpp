#include "camera/virtual/card_colour.hpp"

#include <algorithm>
#include <cmath>

namespace kestrane::camera {

namespace {

struct Uv {
  double u;
  double v;
};

struct Xy {
  double x;
  double y;
};

// The page converts with these coefficients; its neutral must be ours.
constexpr double to_xyz[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                                 {0.2126729, 0.7151522, 0.0721750},
                                 {0.0193339, 0.1191920, 0.9503041}};
constexpr double from_xyz[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                   {-0.9692660, 1.8760108, 0.0415560},
                                   {0.0556434, -0.2040259, 1.0572252}};

// Krystek's rational fit of the locus in CIE 1960 uv, as the page uses it.
Uv planckian_uv(double t) {
  const double t2 = t * t;
  return {(0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t2) /
              (1 + 8.42420235e-4 * t + 7.08145163e-7 * t2),
          (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t2) /
              (1 - 2.89741816e-5 * t + 1.61456053e-7 * t2)};
}

Uv xy_to_uv(Xy p) {
  const double d = -2 * p.x + 12 * p.y + 3;
  return {4 * p.x / d, 6 * p.y / d};
}

double srgb_decode(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double mccamy_kelvin(double n) { return 449 * n * n * n + 3525 * n * n + 6823.3 * n + 5520.33; }

// The page reads a temperature with McCamy's fit, whose lines of equal
// temperature run straight through one point in xy, and a tint as the signed
// distance in uv to the locus point at that temperature. The card is put on
// the line the page reads as `kelvin`, at the distance it reads as `duv`, so
// the page's reading gives back exactly what the scene set; that line is
// within a hair of the locus normal.
Xy card_chromaticity(double kelvin, double duv) {
  double lo = -3, hi = 3;
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) / 2;
    (mccamy_kelvin(mid) < kelvin ? lo : hi) = mid;
  }
  const double n = (lo + hi) / 2;
  const auto on_line = [n](double y) { return Xy{0.3320 + n * (0.1858 - y), y}; };
  const Uv locus = planckian_uv(kelvin);
  const auto reading = [&](double y) {
    const Uv at = xy_to_uv(on_line(y));
    const double magnitude = std::hypot(at.u - locus.u, at.v - locus.v);
    return at.v >= locus.v ? magnitude : -magnitude;
  };
  // Along the line the reading grows with y, toward green.
  double below = 0.1, above = 0.6;
  for (int i = 0; i < 80; ++i) {
    const double mid = (below + above) / 2;
    (reading(mid) < duv ? below : above) = mid;
  }
  return on_line((below + above) / 2);
}

ReferenceWhite measure_reference_white() {
  const double grey = srgb_decode(128.0 / 255.0);
  double xyz[3];
  for (int row = 0; row < 3; ++row) {
    xyz[row] = grey * (to_xyz[row][0] + to_xyz[row][1] + to_xyz[row][2]);
  }
  const double sum = xyz[0] + xyz[1] + xyz[2];
  const Xy p{xyz[0] / sum, xyz[1] / sum};
  const double kelvin = std::clamp(mccamy_kelvin((p.x - 0.3320) / (0.1858 - p.y)), 2000.0, 15000.0);
  const Uv at = xy_to_uv(p);
  const Uv locus = planckian_uv(kelvin);
  const double magnitude = std::hypot(at.u - locus.u, at.v - locus.v);
  return {kelvin, at.v >= locus.v ? magnitude : -magnitude};
}

}  // namespace

const ReferenceWhite& reference_white() {
  static const ReferenceWhite white = measure_reference_white();
  return white;
}

LinearRgb locus_colour(double kelvin, double duv, double luminance) {
  const Xy p = card_chromaticity(kelvin, duv);
  const double xyz[3] = {p.x * luminance / p.y, luminance, (1 - p.x - p.y) * luminance / p.y};
  double rgb[3];
  for (int row = 0; row < 3; ++row) {
    rgb[row] = from_xyz[row][0] * xyz[0] + from_xyz[row][1] * xyz[1] + from_xyz[row][2] * xyz[2];
  }
  return {rgb[0], rgb[1], rgb[2]};
}

double srgb_encode(double linear) {
  const double c = std::clamp(linear, 0.0, 1.0);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

}  // namespace kestrane::camera
