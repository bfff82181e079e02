#pragma once

namespace kestrane::camera {

struct LinearRgb {
  double r = 0;
  double g = 0;
  double b = 0;
};

// Where the page's colour maths puts neutral sRGB grey: the temperature its
// McCamy fit reads and the distance from the Planckian locus there. A card
// rendered at this point measures as no cast at all.
struct ReferenceWhite {
  double kelvin;
  double duv;
};
const ReferenceWhite& reference_white();

// The colour at `kelvin` on the Planckian locus, moved across it by `duv`
// (+ toward green), in linear sRGB at luminance Y: the page's colour maths
// reads it back as exactly that temperature and tint.
LinearRgb locus_colour(double kelvin, double duv, double luminance);

// The exact sRGB transfer curve, 0..1 in and out.
double srgb_encode(double linear);

}  // namespace kestrane::camera
