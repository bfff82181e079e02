#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrane::camera {

// What a photo's EXIF says about how it was taken.
struct ShotRecord {
  std::string model;
  int iso_speed = 100;
  std::int32_t wb_mode = 9;
  std::int32_t kelvin = 5600;
  std::int32_t shift_ab = 0;
  std::int32_t shift_gm = 0;
  bool processing_info = true;
  bool big_endian = false;
  int width = 0;
  int height = 0;
};

// The whole APP1 segment, marker first: "Exif\0\0", then a TIFF structure of
// IFD0 -> Exif IFD (ISO, maker note) -> maker note IFD (ShotInfo with the
// white-balance mode at element 7, ProcessingInfo with the Kelvin at 9 and
// the shift at 12 and 13), every offset counted from the TIFF header.
std::vector<unsigned char> exif_segment(const ShotRecord& shot);

}  // namespace kestrane::camera
