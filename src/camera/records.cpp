/*
 * Turns each camera record into a Json object, writing every field under a camelCase key. Exposure
 * lists become arrays of value/label objects. Optional kelvin fields become null, so each key is
 * present whether or not it has a value.
 */
#include "camera/records.hpp"

namespace kestrane::camera {

namespace {

Json choices_json(const std::vector<ExposureChoice>& choices) {
  Json list = Json::array();
  for (const auto& choice : choices) list.push_back(to_json(choice));
  return list;
}

Json optional_json(const std::optional<std::uint32_t>& value) {
  // An absent value is written as null rather than left out, so readers can always look the key
  // up.
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json to_json(const CameraStatus& status) {
  Json json = Json::object();
  json["connected"] = status.connected;
  json["model"] = status.model;
  json["message"] = status.message;
  json["supported"] = status.supported;
  return json;
}

Json to_json(const ExposureChoice& choice) {
  Json json = Json::object();
  json["value"] = choice.value;
  json["label"] = choice.label;
  return json;
}

Json to_json(const ExposureOptions& options) {
  Json json = Json::object();
  // Each setting's list is followed by its current value, which is a raw value and not an index
  // into the list.
  json["iso"] = choices_json(options.iso);
  json["isoCurrent"] = options.iso_current;
  json["aperture"] = choices_json(options.aperture);
  json["apertureCurrent"] = options.aperture_current;
  json["shutter"] = choices_json(options.shutter);
  json["shutterCurrent"] = options.shutter_current;
  json["compensation"] = choices_json(options.compensation);
  json["compensationCurrent"] = options.compensation_current;
  json["shootingMode"] = options.shooting_mode;
  return json;
}

Json to_json(const WhiteBalanceState& state) {
  Json json = Json::object();
  json["mode"] = state.mode;
  json["modeCode"] = state.mode_code;
  json["kelvin"] = optional_json(state.kelvin);
  json["nominalKelvin"] = optional_json(state.nominal_kelvin);
  json["shiftGm"] = state.shift_gm;
  json["shiftAb"] = state.shift_ab;
  return json;
}

Json to_json(const CaptureResult& capture) {
  Json json = Json::object();
  json["path"] = capture.path;
  json["filename"] = capture.filename;
  return json;
}

}  // namespace kestrane::camera
