/*
 * Property helpers that the camera thread builds its commands from, all driven through the
 * context's SDK and clock. retry_while_busy is the core: it repeats a call while the body answers
 * busy, with a fixed deadline. set_and_confirm_property builds on it, then polls read_u32_property
 * until the body reports the written value. The read helpers turn failures into plain defaults (0,
 * an empty list or a fallback name) rather than errors.
 */
#include "camera/property_ops.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "camera/sdk_messages.hpp"
#include "camera/text.hpp"

namespace kestrane::camera {

namespace {

using namespace std::chrono_literals;

constexpr Duration busy_retry_limit = 4s;
constexpr Duration busy_retry_pause = 100ms;
constexpr Duration confirm_limit = 2s;
constexpr Duration confirm_pause = 20ms;
constexpr std::string_view fallback_model = "Canon camera";

// Strictly later, so a deadline equal to now still allows one more try.
bool past(const Clock& clock, TimePoint deadline) { return clock.now() > deadline; }

}  // namespace

SdkError retry_while_busy(CameraContext& context, const std::function<SdkError()>& attempt) {
  const TimePoint deadline = context.clock.now() + busy_retry_limit;
  for (;;) {
    const SdkError code = attempt();
    // The deadline is checked only after an attempt, so at least one attempt always runs, and a
    // busy code returned after 4 s goes back to the caller as is.
    if (!is_busy_code(code) || past(context.clock, deadline)) return code;
    context.sdk.EdsGetEvent();
    context.clock.sleep_for(busy_retry_pause);
  }
}

SdkError set_property_with_busy_retry(CameraContext& context, RawRef camera, PropertyId id,
                                      std::uint32_t value) {
  // The value's own four bytes, in host order; the lambda captures them by reference, which holds
  // because retry_while_busy returns before value ends.
  const auto bytes = std::as_bytes(std::span(&value, 1));
  return retry_while_busy(context,
                          [&] { return context.sdk.EdsSetPropertyData(camera, id, 0, bytes); });
}

ConfirmOutcome set_and_confirm_property(CameraContext& context, RawRef camera, PropertyId id,
                                        std::uint32_t value) {
  const SdkError code = set_property_with_busy_retry(context, camera, id, value);
  if (code != sdk_code::ok) return {ConfirmOutcome::Error, code};
  const TimePoint deadline = context.clock.now() + confirm_limit;
  for (;;) {
    // Pumping events before each read gives the body a chance to report the change; the first
    // read-back comes right after the write, with no pause.
    context.sdk.EdsGetEvent();
    if (read_u32_property(context.sdk, camera, id) == value) return {ConfirmOutcome::Confirmed};
    if (past(context.clock, deadline)) return {ConfirmOutcome::NotConfirmed};
    context.clock.sleep_for(confirm_pause);
  }
}

std::uint32_t read_u32_property(CameraSdk& sdk, RawRef camera, PropertyId id) {
  std::array<std::byte, sizeof(std::uint32_t)> buffer{};
  if (sdk.EdsGetPropertyData(camera, id, 0, buffer) != sdk_code::ok) return 0;
  std::uint32_t value = 0;
  std::memcpy(&value, buffer.data(), sizeof value);
  return value;
}

std::vector<std::uint32_t> read_property_choices(CameraSdk& sdk, RawRef camera, PropertyId id) {
  PropertyDesc desc;
  if (sdk.EdsGetPropertyDesc(camera, id, desc) != sdk_code::ok || desc.num_elements < 1) return {};
  // A reported count of 200 gives 128 here; counts below 1 were already turned away above.
  const auto count =
      std::min<std::size_t>(static_cast<std::size_t>(desc.num_elements), desc.values.size());
  std::vector<std::uint32_t> choices(count);
  // Each signed element is reinterpreted, so -1 becomes 0xFFFFFFFF.
  std::transform(desc.values.begin(), desc.values.begin() + count, choices.begin(),
                 [](std::int32_t value) { return static_cast<std::uint32_t>(value); });
  return choices;
}

std::string read_product_name(CameraSdk& sdk, RawRef camera) {
  std::array<char, product_name_size> buffer{};
  if (sdk.EdsGetPropertyData(camera, property::product_name, 0,
                             std::as_writable_bytes(std::span(buffer))) != sdk_code::ok) {
    return std::string(fallback_model);
  }
  // Trimming first means a name made only of spaces also falls back.
  std::string name = trim_unicode_space(string_from_c_chars(buffer));
  return name.empty() ? std::string(fallback_model) : name;
}

}  // namespace kestrane::camera
