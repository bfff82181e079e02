/*
 * Plain value records that the camera thread's replies carry, each written out by a matching
 * to_json overload. They hold no behaviour and own only their strings and vectors.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace kestrane::camera {

struct CameraStatus {
  bool connected = false;
  std::string model;
  std::string message;
  // Defaults to true, so a status built without setting it reports support.
  bool supported = true;
};

struct ExposureChoice {
  std::uint32_t value = 0;
  std::string label;
};

struct ExposureOptions {
  std::vector<ExposureChoice> iso;
  std::uint32_t iso_current = 0;
  std::vector<ExposureChoice> aperture;
  std::uint32_t aperture_current = 0;
  std::vector<ExposureChoice> shutter;
  std::uint32_t shutter_current = 0;
  std::vector<ExposureChoice> compensation;
  std::uint32_t compensation_current = 0;
  std::string shooting_mode;
};

struct WhiteBalanceState {
  std::string mode;
  // Signed raw mode code, kept next to the mode text.
  std::int32_t mode_code = 0;
  // Absent when no temperature is known; written as null.
  std::optional<std::uint32_t> kelvin;
  std::optional<std::uint32_t> nominal_kelvin;
  std::int32_t shift_gm = 0;
  std::int32_t shift_ab = 0;
};

struct CaptureResult {
  std::string path;
  std::string filename;
};

// Each record becomes one object with its keys in the order declared above.
Json to_json(const CameraStatus& status);
Json to_json(const ExposureChoice& choice);
Json to_json(const ExposureOptions& options);
Json to_json(const WhiteBalanceState& state);
Json to_json(const CaptureResult& capture);

}  // namespace kestrane::camera
