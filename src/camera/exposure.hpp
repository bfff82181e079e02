#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "camera/camera_thread_state.hpp"
#include "camera/records.hpp"
#include "common/result.hpp"

namespace kestrane::camera {

// What the body offers for ISO, aperture, shutter and compensation, with the
// current codes and the shooting mode. Reads that fail give empty lists and
// zeros; it never fails.
ExposureOptions read_exposure_options(CameraSdk& sdk, RawRef camera);

std::vector<std::uint32_t> read_iso_choices(CameraSdk& sdk, RawRef camera);

// One choice per code, in the same order, labelled by `label`.
std::vector<ExposureChoice> exposure_choices(std::span<const std::uint32_t> codes,
                                             std::string (*label)(std::uint32_t));

// GetExposureOptions: while live view has raised the ISO, the operator's ISO is
// reported as current.
Result<ExposureOptions> get_exposure_options(CameraThreadState& thread);

// SetExposure: writes one of "iso", "aperture", "shutter", "compensation" and
// answers fresh options. While live view has raised the ISO, an ISO change is
// remembered (and recorded in the recovery file) instead of written.
Result<ExposureOptions> set_exposure(CameraThreadState& thread, std::string_view setting,
                                     std::uint32_t value);

}  // namespace kestrane::camera
