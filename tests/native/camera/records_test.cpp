/*
 * Checks, byte for byte and in key order, the JSON that the camera records serialize to.
 */
#include "camera/records.hpp"

#include <gtest/gtest.h>

namespace kestrane::camera {
namespace {

TEST(CameraRecordJson, StatusKeepsKeyOrder) {
  EXPECT_EQ(
      to_json(CameraStatus{false, "", "The camera thread is not responding.", true}).dump(),
      R"({"connected":false,"model":"","message":"The camera thread is not responding.","supported":true})");
  // Quotes inside the model are escaped, and the flags stay JSON booleans.
  EXPECT_EQ(to_json(CameraStatus{true, "EOS \"R\"", "", true}).dump(),
            R"({"connected":true,"model":"EOS \"R\"","message":"","supported":true})");
}

TEST(CameraRecordJson, WhiteBalanceStateWritesNullsAndSignedShifts) {
  // A missing kelvin value becomes null, and the shifts keep their sign.
  const WhiteBalanceState preset{"Daylight", 1, std::nullopt, 5200u, -3, 2};
  EXPECT_EQ(
      to_json(preset).dump(),
      R"({"mode":"Daylight","modeCode":1,"kelvin":null,"nominalKelvin":5200,"shiftGm":-3,"shiftAb":2})");
  // A negative mode code is written as a signed number, and the mode text passes through
  // unchanged.
  const WhiteBalanceState custom{"mode -1", -1, std::nullopt, std::nullopt, 0, -9};
  EXPECT_EQ(
      to_json(custom).dump(),
      R"({"mode":"mode -1","modeCode":-1,"kelvin":null,"nominalKelvin":null,"shiftGm":0,"shiftAb":-9})");
}

TEST(CameraRecordJson, ExposureOptionsListsChoicesAndEmptyArrays) {
  ExposureOptions options;
  // Unset option lists serialize as empty arrays and unset current values as 0; isoCurrent keeps
  // the full unsigned 32-bit range.
  options.iso = {{0, "Auto"}, {72, "ISO 100"}};
  options.iso_current = 4294967295u;
  options.shooting_mode = "Manual";
  EXPECT_EQ(
      to_json(options).dump(),
      R"({"iso":[{"value":0,"label":"Auto"},{"value":72,"label":"ISO 100"}],"isoCurrent":4294967295,)"
      R"("aperture":[],"apertureCurrent":0,"shutter":[],"shutterCurrent":0,)"
      R"("compensation":[],"compensationCurrent":0,"shootingMode":"Manual"})");
}

TEST(CameraRecordJson, CaptureResult) {
  // Paths and file names are written exactly as given.
  EXPECT_EQ(
      to_json(CaptureResult{"/home/a/Documents/Kestrane/captures/1-IMG_1.JPG", "IMG_1.JPG"}).dump(),
      R"({"path":"/home/a/Documents/Kestrane/captures/1-IMG_1.JPG","filename":"IMG_1.JPG"})");
}

}  // namespace
}  // namespace kestrane::camera
