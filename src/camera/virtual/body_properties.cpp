/*
 * Simulates a virtual body's properties from a Scene. A write is checked against the values the
 * scene accepts and changes actual_ at once. It also queues the new readable state in pending_.
 * read returns shown_, which only pump advances, so a written value appears after
 * pumps_before_shown calls. Scene flags let the body accept white-balance or shift writes without
 * acting on them.
 */
#include "camera/virtual/body_properties.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace kestrane::camera {

namespace {

constexpr int pumps_before_shown = 2;

// Eighth-stop codes from `first` to `last` on the whole and third-stop marks.
std::vector<std::int32_t> thirds(std::int32_t first, std::int32_t last) {
  // Keeps codes whose position within a run of eight is 0, 3 or 5. The double modulo keeps that
  // position non-negative, so thirds(-24, -16) gives -24, -21, -19 and -16.
  std::vector<std::int32_t> codes;
  for (std::int32_t code = first; code <= last; ++code) {
    const std::int32_t eighth = ((code % 8) + 8) % 8;
    if (eighth == 0 || eighth == 3 || eighth == 5) codes.push_back(code);
  }
  return codes;
}

std::vector<std::int32_t> offered(PropertyId id, const Scene& scene) {
  const bool manual = scene.ae_dial == AeDial::manual;
  switch (id) {
    case property::iso: {
      std::vector<std::int32_t> codes{0};
      std::ranges::copy(thirds(72, 120), std::back_inserter(codes));
      return codes;
    }
    case property::aperture:
      return thirds(32, 80);
    case property::shutter:
      // Shutter values are offered only in manual, and compensation only outside it. An empty list
      // makes takes refuse the write, since neither property has unlisted values.
      return manual ? thirds(0x60, 0x98) : std::vector<std::int32_t>{};
    case property::exposure_compensation: {
      if (manual) return {};
      std::vector<std::int32_t> codes;
      // Negative steps are kept as their low byte: -24 & 0xFF = 232 and -3 & 0xFF = 253. takes
      // compares written numbers with these bytes.
      for (const std::int32_t step : thirds(-24, 24)) codes.push_back(step & 0xFF);
      return codes;
    }
    case property::white_balance:
      if (scene.kelvin_support == KelvinSupport::none) return {0, 1, 2, 3, 4, 5, 6, 8};
      return {0, 1, 2, 3, 4, 5, 6, 8, 9};
    case property::color_temperature: {
      std::vector<std::int32_t> kelvins;
      for (std::int32_t kelvin = 2500; kelvin <= 10000; kelvin += 100) kelvins.push_back(kelvin);
      return kelvins;
    }
    case property::wb_shift: {
      std::vector<std::int32_t> steps;
      for (std::int32_t step = -9; step <= 9; ++step) steps.push_back(step);
      return steps;
    }
    default:
      return {};
  }
}

// Properties the body writes without offering a list.
std::vector<std::int32_t> unlisted_values(PropertyId id) {
  switch (id) {
    case property::save_to:
      return {1, 2, 3};
    case property::evf_output_device:
      return {0, 1, 2, 3};
    case property::evf_mode:
      return {0, 1};
    default:
      return {};
  }
}

bool takes(PropertyId id, std::int32_t value, const Scene& scene) {
  const auto listed = offered(id, scene);
  const auto& values = listed.empty() ? unlisted_values(id) : listed;
  return std::ranges::find(values, value) != values.end();
}

// Maps a property to its slot in BodySettings. It gives nullptr for wb_shift (two slots), ae_mode,
// product_name and anything unknown, which callers handle separately.
std::uint32_t BodySettings::*field(PropertyId id) {
  switch (id) {
    case property::iso:
      return &BodySettings::iso;
    case property::aperture:
      return &BodySettings::aperture;
    case property::shutter:
      return &BodySettings::shutter;
    case property::exposure_compensation:
      return &BodySettings::compensation;
    case property::white_balance:
      return &BodySettings::wb_mode;
    case property::color_temperature:
      return &BodySettings::kelvin;
    case property::evf_output_device:
      return &BodySettings::evf_output;
    case property::evf_mode:
      return &BodySettings::evf_mode;
    case property::save_to:
      return &BodySettings::save_to;
    default:
      return nullptr;
  }
}

bool is_white_balance(PropertyId id) {
  return id == property::white_balance || id == property::color_temperature ||
         id == property::wb_shift;
}

void put_u32(std::span<std::byte> out, std::uint32_t value) {
  std::memcpy(out.data(), &value, sizeof value);
}

BodySettings start_settings(const Scene& scene) {
  BodySettings settings;
  const bool has_kelvin = scene.kelvin_support != KelvinSupport::none;
  // A kelvin start on a scene without kelvin support falls back to auto.
  switch (scene.start_white_balance) {
    case StartWhiteBalance::kelvin:
      settings.wb_mode = has_kelvin ? wb_kelvin : wb_auto;
      break;
    case StartWhiteBalance::auto_wb:
      settings.wb_mode = wb_auto;
      break;
    case StartWhiteBalance::flash:
      settings.wb_mode = wb_flash;
      break;
  }
  return settings;
}

}  // namespace

BodyProperties::BodyProperties(const Scene& scene)
    : actual_(start_settings(scene)), shown_(actual_) {}

SdkError BodyProperties::read(PropertyId id, std::span<std::byte> out, const Scene& scene) const {
  if (id == property::product_name) {
    // The field is zero-filled and gets at most product_name_size - 1 name bytes, so it always
    // ends in a NUL however long the scene's name.
    if (out.size() < product_name_size) return value_refused;
    std::ranges::fill(out, std::byte{0});
    std::memcpy(out.data(), scene.product_name.data(),
                std::min(scene.product_name.size(), product_name_size - 1));
    return sdk_code::ok;
  }
  if (id == property::wb_shift) {
    if (out.size() < 8) return value_refused;
    std::memcpy(out.data(), &shown_.shift_ab, 4);
    std::memcpy(out.data() + 4, &shown_.shift_gm, 4);
    return sdk_code::ok;
  }
  std::optional<std::uint32_t> value;
  // ae_mode is derived from the dial, not stored, so it can be read but never written.
  if (id == property::ae_mode) value = scene.ae_dial == AeDial::manual ? ae_manual : ae_av;
  if (const auto member = field(id)) value = shown_.*member;
  if (!value) return sdk_code::not_supported;
  if (out.size() < 4) return value_refused;
  put_u32(out, *value);
  return sdk_code::ok;
}

SdkError BodyProperties::write(PropertyId id, std::span<const std::byte> value,
                               const Scene& scene) {
  const std::size_t size = id == property::wb_shift ? 8 : 4;
  // ae_mode and product_name are readable but refuse writes. Other properties without a slot are
  // not_supported.
  if (id != property::wb_shift && !field(id)) {
    return id == property::ae_mode || id == property::product_name ? value_refused
                                                                   : sdk_code::not_supported;
  }
  if (value.size() != size) return value_refused;
  std::int32_t numbers[2]{};
  std::memcpy(numbers, value.data(), size);
  // wb_shift carries two numbers, each checked against -9 to 9. Every other property carries one.
  for (std::size_t i = 0; i < size / 4; ++i) {
    if (!takes(id, numbers[i], scene)) return value_refused;
  }
  // Builds on writes not yet shown, so two quick writes both show.
  BodySettings written = pending_.empty() ? shown_ : pending_.back().shown;
  if (id == property::wb_shift) {
    // An ignored shift is accepted but never queued, so reads keep the old shift.
    if (scene.ignores_shift) return sdk_code::ok;
    written.shift_ab = numbers[0];
    written.shift_gm = numbers[1];
  } else if (id == property::color_temperature) {
    // A value accepted in the range 2500 to 10000 is then clamped to the scene's range. With
    // kelvin_max 7000, writing 8000 shows 7000.
    written.kelvin =
        static_cast<std::uint32_t>(std::clamp(numbers[0], scene.kelvin_min, scene.kelvin_max));
  } else {
    written.*field(id) = static_cast<std::uint32_t>(numbers[0]);
  }
  // With ignores_white_balance set, white-balance writes still show through pending_, but actual_
  // keeps its old value.
  if (!(scene.ignores_white_balance && is_white_balance(id))) {
    // Only the written property changes on the body; the rest stays as it is.
    BodySettings next = actual_;
    if (id == property::wb_shift) {
      next.shift_ab = written.shift_ab;
      next.shift_gm = written.shift_gm;
    } else {
      next.*field(id) = written.*field(id);
    }
    actual_ = next;
  }
  pending_.push_back({pumps_before_shown, written});
  return sdk_code::ok;
}

SdkError BodyProperties::describe(PropertyId id, PropertyDesc& desc, const Scene& scene) const {
  if (id != property::wb_shift && id != property::ae_mode && id != property::product_name &&
      !field(id)) {
    return sdk_code::not_supported;
  }
  desc = {};
  const auto values = offered(id, scene);
  // A list longer than desc.values is cut to its capacity. ae_mode, product_name and unlisted
  // properties describe with no elements.
  const std::size_t count = std::min(values.size(), desc.values.size());
  desc.num_elements = static_cast<std::int32_t>(count);
  std::copy_n(values.begin(), count, desc.values.begin());
  return sdk_code::ok;
}

void BodyProperties::pump() {
  // Each pending write loses one pump, and ready ones become shown_ from the front, in order. A
  // write starts at 2, has 1 left after one pump and shows after the second. Two writes made
  // between the same pumps show together, and the later one already includes the earlier.
  for (Pending& write : pending_) --write.pumps;
  while (!pending_.empty() && pending_.front().pumps <= 0) {
    shown_ = pending_.front().shown;
    pending_.erase(pending_.begin());
  }
}

}  // namespace kestrane::camera
