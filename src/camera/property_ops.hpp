#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "camera/camera_context.hpp"

namespace kestrane::camera {

struct ConfirmOutcome {
  enum Kind { Confirmed, NotConfirmed, Error };
  Kind kind = Confirmed;
  SdkError code = 0;  // the failed write's code, for Error
  bool operator==(const ConfirmOutcome&) const = default;
};

// Repeats `attempt` while it answers a busy code, pumping events between tries,
// until 4 s have passed. Returns the last code.
SdkError retry_while_busy(CameraContext& context, const std::function<SdkError()>& attempt);

SdkError set_property_with_busy_retry(CameraContext& context, RawRef camera, PropertyId id,
                                      std::uint32_t value);

// Writes, then reads back until the body shows the value or 2 s have passed.
ConfirmOutcome set_and_confirm_property(CameraContext& context, RawRef camera, PropertyId id,
                                        std::uint32_t value);

// A failed read counts as 0.
std::uint32_t read_u32_property(CameraSdk& sdk, RawRef camera, PropertyId id);

// The values the body's description of `id` lists, in its order: the first
// min(count, 128), none when the description cannot be read.
std::vector<std::uint32_t> read_property_choices(CameraSdk& sdk, RawRef camera, PropertyId id);

// The body's product name, or "Canon camera" when it has none worth showing.
std::string read_product_name(CameraSdk& sdk, RawRef camera);

}  // namespace kestrane::camera
