/*
 * Tests how the scene's "body" keys change the simulated camera, each on its own VirtualRig and
 * folder. Most tests compare two things: what the body reports through reads, offered lists and
 * write results, and what it actually renders in a shot. The helpers support this. connected
 * readies a rig, shift_of reads the raw shift pair, and blueness turns a JPEG into one number for
 * the card's colour, so two renders can be compared within a tolerance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "camera/virtual/body_properties.hpp"
#include "virtual_rig.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;
using Codes = std::vector<std::int32_t>;

// Returns the same rig, so a test can chain a read or a shot onto the connection.
VirtualRig& connected(VirtualRig& rig) {
  rig.connect();
  rig.pump(2);
  return rig;
}

// Every scene here is 400 pixels wide and sets only the given body keys; all other keys keep the
// scene defaults.
Json body(const Json& keys) { return {{"photoWidth", 400}, {"body", keys}}; }

// Reads the shift as two 32-bit integers through a byte span: first the A/B step, then G/M, in the
// order set_shift takes them. A failed read leaves both at 0.
std::pair<std::int32_t, std::int32_t> shift_of(VirtualRig& rig) {
  std::int32_t shift[2] = {};
  rig.sdk->EdsGetPropertyData(rig.camera, property::wb_shift, 0,
                              std::as_writable_bytes(std::span(shift)));
  return {shift[0], shift[1]};
}

// Blue over green of the card: a warmer render lowers it.
double blueness(const std::vector<std::byte>& jpeg) {
  // A ratio of two channels of the same centre patch does not change when the whole picture gets
  // brighter or darker.
  const MeanColour card = centre_mean(decode_jpeg(jpeg));
  return card.b / card.g;
}

TEST(VirtualVariants, ABodyWithoutColourTemperatureNeitherListsNorTakesIt) {
  VirtualRig rig(fresh_folder("variant-no-kelvin"), body({{"kelvinSupport", "none"}}));
  connected(rig);
  // Codes 7 and 9 are both absent, so the body offers no Kelvin mode.
  EXPECT_EQ(rig.offered(property::white_balance), (Codes{0, 1, 2, 3, 4, 5, 6, 8}));
  EXPECT_EQ(rig.read(property::white_balance), 0u) << "it cannot start on Kelvin";
  EXPECT_EQ(rig.write(property::white_balance, 9), value_refused);
}

TEST(VirtualVariants, StartOnTheWhiteBalanceTheSceneNames) {
  // Each startWhiteBalance name is checked against the mode code read after connecting: kelvin
  // gives 9, auto gives 0, flash gives 5.
  const std::vector<std::pair<const char*, std::uint32_t>> cases{
      {"kelvin", 9}, {"auto", 0}, {"flash", 5}};
  for (const auto& [start, mode] : cases) {
    VirtualRig rig(fresh_folder("variant-start"), body({{"startWhiteBalance", start}}));
    EXPECT_EQ(connected(rig).read(property::white_balance), mode) << start;
  }
}

TEST(VirtualVariants, ABodyThatIgnoresWhiteBalanceShowsTheWriteButRendersTheOld) {
  VirtualRig plain(fresh_folder("variant-plain"), body(Json::object()));
  VirtualRig deaf(fresh_folder("variant-ignores-wb"), body({{"ignoresWhiteBalance", true}}));
  // Both bodies echo the written temperature and shift in their reads, so reads alone cannot tell
  // them apart.
  for (VirtualRig* rig : {&plain, &deaf}) {
    connected(*rig);
    rig->set(property::color_temperature, 3200);
    rig->set_shift(0, 4);
    EXPECT_EQ(rig->read(property::color_temperature), 3200u);
    EXPECT_EQ(shift_of(*rig), std::make_pair(0, 4));
  }
  // A third rig that was never written gives the baseline. The deaf body must render within 0.01
  // of it, while the plain body must come out more than 0.2 bluer.
  VirtualRig before(fresh_folder("variant-before"), body(Json::object()));
  const double untouched = blueness(connected(before).shoot());
  EXPECT_NEAR(blueness(deaf.shoot()), untouched, 0.01);
  EXPECT_GT(blueness(plain.shoot()), untouched + 0.2);
}

TEST(VirtualVariants, ClampTheColourTemperatureToTheBodysRange) {
  VirtualRig rig(fresh_folder("variant-clamp"), body({{"kelvinMin", 3000}, {"kelvinMax", 8000}}));
  connected(rig);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases{
      {2500, 3000}, {4100, 4100}, {9900, 8000}};
  for (const auto& [written, shown] : cases) {
    rig.set(property::color_temperature, written);
    EXPECT_EQ(rig.read(property::color_temperature), shown) << written;
  }
}

TEST(VirtualVariants, IgnoreShiftWritesOnABodyThatLocksItsShift) {
  VirtualRig rig(fresh_folder("variant-shift"), body({{"ignoresShift", true}}));
  connected(rig);
  // The write is answered ok but dropped: even after three pumps the body still shows no shift.
  EXPECT_EQ(rig.write_shift(3, -2), sdk_code::ok);
  rig.pump(3);
  EXPECT_EQ(shift_of(rig), std::make_pair(0, 0));
}

TEST(VirtualVariants, AnAvBodyOffersCompensationInsteadOfShutterSpeeds) {
  VirtualRig rig(fresh_folder("variant-av"), body({{"aeMode", "av"}}));
  connected(rig);
  // An "av" body reads ae_mode 2. It offers no shutter speeds, so the shutter write below is
  // refused.
  EXPECT_EQ(rig.read(property::ae_mode), 2u);
  EXPECT_EQ(rig.offered(property::shutter), Codes{});
  const Codes compensation = rig.offered(property::exposure_compensation);
  // Nineteen compensation codes, with code 0 at index 9 in the middle of the list.
  ASSERT_EQ(compensation.size(), 19u);
  EXPECT_EQ(compensation.front(), 0xE8);
  EXPECT_EQ(compensation[9], 0);
  EXPECT_EQ(compensation.back(), 0x18);
  EXPECT_EQ(rig.write(property::shutter, 0x68), value_refused);
  const MeanColour dark = centre_mean(decode_jpeg(rig.shoot()));
  // Changing only the compensation must lift the green mean of the centre patch by more than 30%.
  rig.set(property::exposure_compensation, 0x08);
  const MeanColour bright = centre_mean(decode_jpeg(rig.shoot()));
  EXPECT_GT(bright.g, dark.g * 1.3);
}

TEST(VirtualVariants, StayBusyAsLongAsTheSceneSays) {
  VirtualRig rig(fresh_folder("variant-busy"), body({{"busyMs", 1000}}));
  connected(rig);
  ASSERT_EQ(rig.release(), sdk_code::ok);
  // With busyMs 1000, the body still answers busy 990 ms after release and takes writes again at
  // exactly 1000 ms.
  rig.clock->advance(990ms);
  EXPECT_EQ(rig.write(property::iso, 75), sdk_code::device_busy);
  rig.clock->advance(10ms);
  EXPECT_EQ(rig.write(property::iso, 75), sdk_code::ok);
}

// The echoing body reads back mode 9 and 3000 K, yet its shot must match, within 0.01, a plain
// body set to mode 6.
TEST(VirtualVariants, ABodyThatShootsCustomRendersTheCustomKelvinWhateverItEchoes) {
  VirtualRig echoing(fresh_folder("variant-custom"),
                     body({{"kelvinSupport", "shootsCustom"}, {"customKelvin", 5200}}));
  VirtualRig custom(fresh_folder("variant-custom-plain"), body(Json::object()));
  connected(echoing).set(property::color_temperature, 3000);
  EXPECT_EQ(echoing.read(property::white_balance), 9u);
  EXPECT_EQ(echoing.read(property::color_temperature), 3000u);
  connected(custom).set(property::white_balance, 6);
  EXPECT_NEAR(blueness(echoing.shoot()), blueness(custom.shoot()), 0.01);
}

}  // namespace
}  // namespace kestrane::camera::testing
