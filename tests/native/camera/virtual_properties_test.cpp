/*
 * Checks the simulated body's properties through VirtualRig. It covers the starting values, the
 * lists each property offers, that a write shows in reads only after two event pumps, refusal of
 * values outside those lists, the busy period after a shot, and session rules before connecting.
 * Most tests use a connected rig whose scene makes 640-wide photos; the session test builds its
 * own rig and connects by hand.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "camera/virtual/body_properties.hpp"
#include "virtual_rig.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;
using Codes = std::vector<std::int32_t>;

// Keeps the codes whose remainder mod 8 is 0, 3 or 5. For example, thirds(72, 80) gives 72, 75,
// 77, 80, and thirds(72, 120) gives 19 codes.
Codes thirds(std::int32_t first, std::int32_t last) {
  Codes codes;
  for (std::int32_t code = first; code <= last; ++code) {
    if (code % 8 == 0 || code % 8 == 3 || code % 8 == 5) codes.push_back(code);
  }
  return codes;
}

class VirtualProperties : public ::testing::Test {
 protected:
  void SetUp() override { rig.connect(); }
  VirtualRig rig{fresh_folder("virtual-properties"), {{"photoWidth", 640}}};
};

// Values are read after two pumps, so anything connect wrote has reached reads. The shift is
// pre-filled with 7 so that zeros prove the call wrote it. The product name comes back
// NUL-terminated in a fixed-size buffer.
TEST_F(VirtualProperties, StartFromTheBoothDefaults) {
  const std::vector<std::pair<PropertyId, std::uint32_t>> defaults{
      {property::ae_mode, 3},
      {property::iso, 72},
      {property::aperture, 56},
      {property::shutter, 0x70},
      {property::exposure_compensation, 0},
      {property::white_balance, 9},
      {property::color_temperature, 5600},
      {property::evf_output_device, 1},
      {property::evf_mode, 0},
      {property::save_to, 2},
  };
  rig.pump(2);
  for (const auto& [id, value] : defaults) EXPECT_EQ(rig.read(id), value) << "property " << id;
  std::int32_t shift[2] = {7, 7};
  ASSERT_EQ(rig.sdk->EdsGetPropertyData(rig.camera, property::wb_shift, 0,
                                        std::as_writable_bytes(std::span(shift))),
            sdk_code::ok);
  EXPECT_EQ(shift[0], 0);
  EXPECT_EQ(shift[1], 0);
  std::array<std::byte, product_name_size> name{};
  ASSERT_EQ(rig.sdk->EdsGetPropertyData(rig.camera, property::product_name, 0, name), sdk_code::ok);
  EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "Canon EOS Simulated");
}

// ISO offers 0 followed by the 19 thirds, which makes 20 codes. Exposure compensation offers
// nothing at all, white balance skips 7, kelvins run 2500–10000 in steps of 100, and the shift
// runs −9..9.
TEST_F(VirtualProperties, DescribeWhatAManualBodyOffers) {
  Codes iso{0};
  for (const auto code : thirds(72, 120)) iso.push_back(code);
  Codes kelvins;
  for (std::int32_t k = 2500; k <= 10000; k += 100) kelvins.push_back(k);
  Codes shifts;
  for (std::int32_t s = -9; s <= 9; ++s) shifts.push_back(s);
  EXPECT_EQ(rig.offered(property::iso), iso);
  EXPECT_EQ(iso.size(), 20u);
  EXPECT_EQ(rig.offered(property::aperture), thirds(32, 80));
  EXPECT_EQ(rig.offered(property::aperture).front(), 32);
  EXPECT_EQ(rig.offered(property::shutter), thirds(0x60, 0x98));
  EXPECT_EQ(rig.offered(property::exposure_compensation), Codes{});
  EXPECT_EQ(rig.offered(property::white_balance), (Codes{0, 1, 2, 3, 4, 5, 6, 8, 9}));
  EXPECT_EQ(rig.offered(property::color_temperature), kelvins);
  EXPECT_EQ(rig.offered(property::wb_shift), shifts);
}

// Writes are accepted at once, but reads keep the old value through the first EdsGetEvent and
// change on the second. The clock is never advanced here, so the count of pumps decides it.
TEST_F(VirtualProperties, AWriteShowsInReadsAfterTwoEventPumps) {
  rig.pump(2);
  ASSERT_EQ(rig.write(property::iso, 75), sdk_code::ok);
  ASSERT_EQ(rig.write(property::aperture, 64), sdk_code::ok);
  EXPECT_EQ(rig.read(property::iso), 72u);
  rig.sdk->EdsGetEvent();
  EXPECT_EQ(rig.read(property::iso), 72u);
  rig.sdk->EdsGetEvent();
  EXPECT_EQ(rig.read(property::iso), 75u);
  EXPECT_EQ(rig.read(property::aperture), 64u);

  ASSERT_EQ(rig.write_shift(-3, 2), sdk_code::ok);
  rig.pump(2);
  std::int32_t shift[2] = {};
  rig.sdk->EdsGetPropertyData(rig.camera, property::wb_shift, 0,
                              std::as_writable_bytes(std::span(shift)));
  EXPECT_EQ(shift[0], -3);
  EXPECT_EQ(shift[1], 2);
}

// Each refused write must leave the default in place. 76 and 0x61 fall between offered codes; 128,
// 31, 0xA0 and 10100 fall outside the range; 2550 is not a step of 100. A shift of ±10 is outside
// ±9, and a 2-byte ISO value is refused for its size. An unknown property id answers
// not_supported, not value_refused.
TEST_F(VirtualProperties, RefuseWhatTheBodyDoesNotOffer) {
  struct Case {
    PropertyId id;
    std::uint32_t value;
    std::uint32_t kept;
  };
  const std::vector<Case> cases{
      {property::iso, 76, 72},
      {property::iso, 128, 72},
      {property::aperture, 31, 56},
      {property::shutter, 0x61, 0x70},
      {property::shutter, 0xA0, 0x70},
      {property::exposure_compensation, 0x08, 0},
      {property::white_balance, 7, 9},
      {property::color_temperature, 2550, 5600},
      {property::color_temperature, 10100, 5600},
      {property::ae_mode, 2, 3},
      {property::evf_mode, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rig.write(c.id, c.value), value_refused) << c.id << " := " << c.value;
    rig.pump(2);
    EXPECT_EQ(rig.read(c.id), c.kept) << c.id;
  }
  EXPECT_EQ(rig.write_shift(10, 0), value_refused);
  EXPECT_EQ(rig.write_shift(0, -10), value_refused);
  const std::uint16_t short_value = 75;
  EXPECT_EQ(rig.sdk->EdsSetPropertyData(rig.camera, property::iso, 0,
                                        std::as_bytes(std::span(&short_value, 1))),
            value_refused);
  EXPECT_EQ(rig.write(0x0999, 1), sdk_code::not_supported);
}

// Busy lasts until 300 ms after a shot: writes, shift writes and a second release are refused at
// 290 ms and accepted at 300 ms, while reads are answered throughout. The release at 300 ms starts
// a new busy period straight away.
TEST_F(VirtualProperties, AnswerBusyToWritesAndASecondShotForAWhileAfterAShot) {
  ASSERT_EQ(rig.release(), sdk_code::ok);
  rig.clock->advance(290ms);
  EXPECT_EQ(rig.write(property::iso, 75), sdk_code::device_busy);
  EXPECT_EQ(rig.write_shift(1, 1), sdk_code::device_busy);
  EXPECT_EQ(rig.release(), sdk_code::device_busy);
  EXPECT_TRUE(rig.read(property::iso)) << "reads are answered while busy";
  rig.clock->advance(10ms);
  EXPECT_EQ(rig.write(property::iso, 75), sdk_code::ok);
  EXPECT_EQ(rig.release(), sdk_code::ok);
  EXPECT_EQ(rig.write(property::iso, 77), sdk_code::device_busy);
}

// Both are accepted on a connected body.
TEST_F(VirtualProperties, TakeTheSaveDestinationAndTheCapacity) {
  EXPECT_EQ(rig.write(property::save_to, 2), sdk_code::ok);
  EXPECT_EQ(rig.sdk->EdsSetCapacity(rig.camera, {0x7FFFFFFF, 512, true}), sdk_code::ok);
}

// Without connect the list still holds one body. Reads fail and release answers not_supported
// until a session is opened; the product name comes from the scene. After closing, reads fail
// again, and a second EdsRelease of the same ref answers not_supported.
TEST(VirtualSession, ListsOneBodyAndAnswersNothingOutsideASession) {
  VirtualRig rig(fresh_folder("virtual-session"), {{"productName", "Canon EOS Test Body"}});
  RawRef list = RawRef::null;
  std::int32_t count = 0;
  ASSERT_EQ(rig.sdk->EdsGetCameraList(list), sdk_code::ok);
  ASSERT_EQ(rig.sdk->EdsGetChildCount(list, count), sdk_code::ok);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(rig.sdk->EdsGetChildAtIndex(list, 0, rig.camera), sdk_code::ok);
  EXPECT_EQ(rig.sdk->EdsRelease(list), sdk_code::ok);
  EXPECT_EQ(rig.read(property::iso), std::nullopt);
  EXPECT_EQ(rig.release(), sdk_code::not_supported);
  ASSERT_EQ(rig.sdk->EdsOpenSession(rig.camera), sdk_code::ok);
  std::array<std::byte, product_name_size> name{};
  rig.sdk->EdsGetPropertyData(rig.camera, property::product_name, 0, name);
  EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "Canon EOS Test Body");
  EXPECT_EQ(rig.sdk->EdsCloseSession(rig.camera), sdk_code::ok);
  EXPECT_EQ(rig.read(property::iso), std::nullopt);
  EXPECT_EQ(rig.sdk->EdsRelease(rig.camera), sdk_code::ok);
  EXPECT_EQ(rig.sdk->EdsRelease(rig.camera), sdk_code::not_supported);
}

}  // namespace
}  // namespace kestrane::camera::testing
