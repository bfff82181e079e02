/*
 * Reads a scene's JSON into a Scene by matching each key against a table of fields, where each
 * field's setter checks the value's kind and range and writes straight into one Scene member. A
 * nested object gets a setter that runs the same table reader on its own sub-table and adds the
 * key to the error path with a dot, so errors read like "card.width must be a number from 0.01 to
 * 1". Setters hold references into the Scene being filled, so the tables must not outlive it.
 * Checks that involve two fields run only after every key has been read.
 */
#include "camera/virtual/scene.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace kestrane::camera {

namespace {

using Setter = std::function<Result<void>(const Json& value, const std::string& path)>;

struct Field {
  std::string_view key;
  Setter set;
};

// Every error reads "<path> must be <wanted>", e.g. "seed must be a whole number from 0".
Result<void> wrong(const std::string& path, std::string_view wanted) {
  return std::unexpected(path + " must be " + std::string(wanted));
}

std::string number_text(double value) {
  char text[32];
  // to_chars without a format gives the shortest text that reads back as the same double, so
  // bounds print as "0.01" or "20000" rather than with trailing zeros.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string range_text(std::string_view kind, double lo, double hi) {
  return std::string(kind) + " from " + number_text(lo) + " to " + number_text(hi);
}

Setter number(double& target, double lo, double hi) {
  return [&target, lo, hi](const Json& value, const std::string& path) -> Result<void> {
    // Bounds are inclusive, so a flash level of -20 or 10 passes; a refused value leaves the
    // target as it was.
    if (!value.is_number() || value.get<double>() < lo || value.get<double>() > hi) {
      return wrong(path, range_text("a number", lo, hi));
    }
    target = value.get<double>();
    return {};
  };
}

Setter integer(int& target, int lo, int hi) {
  return [&target, lo, hi](const Json& value, const std::string& path) -> Result<void> {
    // The bounds are compared in 64 bits before get<int> narrows the value, so a number too big
    // for int fails the range test instead of being cut short; e.g. photoWidth 8193 fails with "a
    // whole number from 64 to 8192".
    if (!value.is_number_integer() || value.get<std::int64_t>() < lo ||
        value.get<std::int64_t>() > hi) {
      return wrong(path, range_text("a whole number", lo, hi));
    }
    target = value.get<int>();
    return {};
  };
}

Setter seed(std::uint64_t& target) {
  return [&target](const Json& value, const std::string& path) -> Result<void> {
    // Only unsigned integers pass, so a negative or fractional seed is refused.
    if (!value.is_number_unsigned()) return wrong(path, "a whole number from 0");
    target = value.get<std::uint64_t>();
    return {};
  };
}

Setter boolean(bool& target) {
  return [&target](const Json& value, const std::string& path) -> Result<void> {
    if (!value.is_boolean()) return wrong(path, "true or false");
    target = value.get<bool>();
    return {};
  };
}

Setter text(std::string& target) {
  return [&target](const Json& value, const std::string& path) -> Result<void> {
    // An empty string is refused in the same way as a value that is not a string.
    if (!value.is_string() || value.get<std::string>().empty()) {
      return wrong(path, "a text that is not empty");
    }
    target = value.get<std::string>();
    return {};
  };
}

template <typename T>
Setter choice(T& target, std::vector<std::pair<std::string_view, T>> names) {
  return [&target, names = std::move(names)](const Json& value,
                                             const std::string& path) -> Result<void> {
    // `listed` grows only with names that did not match, so by the time of the error it holds
    // every name, e.g. "one of \"manual\", \"av\"" for body.aeMode; a value that is not a string
    // gets the same error.
    std::string listed;
    for (const auto& [name, choice] : names) {
      if (value.is_string() && value.get<std::string>() == name) {
        target = choice;
        return {};
      }
      listed += (listed.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    return wrong(path, "one of " + listed);
  };
}

// Declared ahead so that object() can hand its table to it.
Result<void> read_fields(const Json& json, const std::string& where, std::span<const Field> fields);

Setter object(std::vector<Field> fields) {
  // The table is moved into the lambda, so each nested object keeps its own fields for as long as
  // its setter lives; the object's path becomes the prefix for its keys.
  return [fields = std::move(fields)](const Json& value, const std::string& path) {
    return read_fields(value, path, fields);
  };
}

Result<void> read_fields(const Json& json, const std::string& where,
                         std::span<const Field> fields) {
  // At the top level `where` is empty, so the error names "the scene" instead of an empty path.
  if (!json.is_object()) return wrong(where.empty() ? "the scene" : where, "an object");
  for (const auto& [key, value] : json.items()) {
    const std::string path = where.empty() ? key : where + "." + key;
    const auto field = std::ranges::find(fields, key, &Field::key);
    // The first unknown key or bad value stops reading; setters that already ran have written
    // their values, which scene_from_json throws away along with the failed result.
    if (field == fields.end()) return std::unexpected("unknown key " + path);
    if (auto done = field->set(value, path); !done) return done;
  }
  return {};
}

// Shared by the flash and the ambient light, so both are held to the same ranges.
std::vector<Field> light_fields(LightSource& light) {
  return {{"level", number(light.level, -20, 10)},
          {"kelvin", number(light.kelvin, 1500, 20000)},
          {"duv", number(light.duv, -0.05, 0.05)}};
}

}  // namespace

Result<Scene> scene_from_json(const Json& json) {
  Scene scene;
  std::vector<Field> flash = light_fields(scene.flash);
  // "fires" sits under the flash object in the JSON but writes Scene::flash_fires, which is
  // outside LightSource.
  flash.push_back({"fires", boolean(scene.flash_fires)});
  const std::vector<Field> fields{
      {"seed", seed(scene.seed)},
      {"plugged", boolean(scene.plugged)},
      {"productName", text(scene.product_name)},
      {"photoWidth", integer(scene.photo_width, 64, 8192)},
      {"card", object({{"present", boolean(scene.card.present)},
                       {"x", number(scene.card.x, 0, 1)},
                       {"y", number(scene.card.y, 0, 1)},
                       {"width", number(scene.card.width, 0.01, 1)},
                       {"reflectance", number(scene.card.reflectance, 0.01, 1)}})},
      {"flash", object(std::move(flash))},
      {"ambient", object(light_fields(scene.ambient))},
      {"kelvinGain", number(scene.kelvin_gain, 0, 5)},
      {"duvPerShiftStep", number(scene.duv_per_shift_step, 0, 0.01)},
      {"body", object({{"aeMode", choice(scene.ae_dial, {{"manual", AeDial::manual},
                                                         {"av", AeDial::aperture_priority}})},
                       {"startWhiteBalance",
                        choice(scene.start_white_balance, {{"kelvin", StartWhiteBalance::kelvin},
                                                           {"auto", StartWhiteBalance::auto_wb},
                                                           {"flash", StartWhiteBalance::flash}})},
                       {"kelvinSupport", choice(scene.kelvin_support,
                                                {{"kelvin", KelvinSupport::kelvin},
                                                 {"shootsCustom", KelvinSupport::shoots_custom},
                                                 {"none", KelvinSupport::none}})},
                       {"customKelvin", integer(scene.custom_kelvin, 2500, 10000)},
                       {"kelvinMin", integer(scene.kelvin_min, 2500, 10000)},
                       {"kelvinMax", integer(scene.kelvin_max, 2500, 10000)},
                       {"ignoresWhiteBalance", boolean(scene.ignores_white_balance)},
                       {"ignoresShift", boolean(scene.ignores_shift)},
                       {"busyMs", integer(scene.busy_ms, 0, 60000)},
                       {"files", choice(scene.files, {{"jpeg", FilesSent::jpeg},
                                                      {"raw", FilesSent::raw},
                                                      {"raw+jpeg", FilesSent::raw_and_jpeg},
                                                      {"none", FilesSent::none}})}})},
      {"exif", object({{"byteOrder", choice(scene.exif_big_endian, {{"II", false}, {"MM", true}})},
                       {"processingInfo", boolean(scene.exif_processing_info)},
                       {"isoFromLiveView", boolean(scene.exif_iso_from_live_view)}})},
  };
  if (auto read = read_fields(json, "", fields); !read) return std::unexpected(read.error());
  // A width divisible by 4 makes photo_height exact: 5664 gives 5664 / 4 * 3 = 4248, a true 4:3
  // frame.
  if (scene.photo_width % 4 != 0) return std::unexpected("photoWidth must be a multiple of 4");
  // Min and max may come in either order in the JSON, so they are compared only after both have
  // been read.
  if (scene.kelvin_min > scene.kelvin_max) {
    return std::unexpected("body.kelvinMin must not be above body.kelvinMax");
  }
  return scene;
}

}  // namespace kestrane::camera
