#pragma once

#include <cstdint>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"

namespace kestrane::camera {

// Where the grey card sits in the photo, as fractions of the photo's width
// and height; its width is a fraction of the photo's width and it is square.
struct CardPlacement {
  bool present = true;
  double x = 0.5;
  double y = 0.5;
  double width = 0.2;
  double reflectance = 0.18;
};

// A light's strength in stops from a correctly exposed 18 % card at ISO 100,
// f/8 and 1/125, and its colour.
struct LightSource {
  double level = 0.0;
  double kelvin = 5600.0;
  double duv = 0.0;
};

enum class AeDial { manual, aperture_priority };
enum class StartWhiteBalance { kelvin, auto_wb, flash };
enum class KelvinSupport { kelvin, shoots_custom, none };
enum class FilesSent { jpeg, raw, raw_and_jpeg, none };

// Everything the simulated body and what it photographs are made of. The
// defaults are the booth most tests want: flash on a grey card, the first
// shot a little over a stop dark.
struct Scene {
  std::uint64_t seed = 1;
  bool plugged = true;
  std::string product_name = "Canon EOS Simulated";
  int photo_width = 5664;
  CardPlacement card;
  bool flash_fires = true;
  LightSource flash{-1.3, 5800.0, -0.002};
  LightSource ambient{-6.8, 3400.0, 0.0};
  double kelvin_gain = 1.0;
  double duv_per_shift_step = 0.0018;

  AeDial ae_dial = AeDial::manual;
  StartWhiteBalance start_white_balance = StartWhiteBalance::kelvin;
  KelvinSupport kelvin_support = KelvinSupport::kelvin;
  int custom_kelvin = 5200;
  int kelvin_min = 2500;
  int kelvin_max = 10000;
  bool ignores_white_balance = false;
  bool ignores_shift = false;
  int busy_ms = 300;
  FilesSent files = FilesSent::jpeg;

  bool exif_big_endian = false;
  bool exif_processing_info = true;
  bool exif_iso_from_live_view = false;

  int photo_height() const { return photo_width / 4 * 3; }
};

// Reads a scene file's JSON over the defaults; every key is optional. An
// unknown key or a value of the wrong kind names itself in the error.
Result<Scene> scene_from_json(const Json& json);

}  // namespace kestrane::camera
