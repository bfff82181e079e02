#include "shell/window_units.hpp"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

struct UnitsCase {
  int device, scale, position, size;
};

// Whole units divide exactly; a part unit moves a position back and grows a size.
TEST(WindowUnits, DevicePixelsBecomeWholeUnitsRoundedOutward) {
  const UnitsCase cases[] = {
      {960, 1, 960, 960}, {960, 2, 480, 480}, {1080, 2, 540, 540}, {961, 2, 480, 481},
      {1, 2, 0, 1},       {0, 2, 0, 0},       {1921, 3, 640, 641},
  };
  for (const UnitsCase& c : cases) {
    EXPECT_EQ(position_in_window_units(c.device, c.scale), c.position)
        << c.device << " at scale " << c.scale;
    EXPECT_EQ(size_in_window_units(c.device, c.scale), c.size)
        << c.device << " at scale " << c.scale;
  }
  // A monitor left of the screen's origin.
  EXPECT_EQ(position_in_window_units(-960, 2), -480);
  EXPECT_EQ(position_in_window_units(-961, 2), -481);
}

}  // namespace
}  // namespace kestrane
