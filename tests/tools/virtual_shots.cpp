// Drives the simulated body through CameraSdk as the camera thread would, by a
// JSON recipe, and writes what it gets: each photo or live-view frame as the
// JPEG the body sent and as a decoded PPM. The page's own modules check them
// under node (tests/ui/unit/virtual-body.test.js).
//
//   virtual_shots RECIPE.json OUT_DIR
//
// Recipe: {"scene": {...}, "steps": [...]} with steps
//   {"scene": {...}}                      the scene file's new content
//   {"set": "iso", "value": 75}           a 4-byte property by name
//   {"shift": [ab, gm]}                   the white-balance shift
//   {"shoot": "name"}                     name.jpg and name.ppm
//   {"live": "name"}                      one live-view frame, live view left on

#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "camera/virtual_rig.hpp"
#include "common/json.hpp"

namespace {

using namespace kestrane;
using namespace kestrane::camera;
namespace fs = std::filesystem;

const std::map<std::string, PropertyId> property_names{
    {"iso", property::iso},
    {"aperture", property::aperture},
    {"shutter", property::shutter},
    {"compensation", property::exposure_compensation},
    {"whiteBalance", property::white_balance},
    {"colorTemperature", property::color_temperature},
};

void save(const fs::path& out, const std::string& name, const std::vector<std::byte>& jpeg) {
  std::ofstream(out / (name + ".jpg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  tjhandle decoder = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  std::vector<unsigned char> rgb;
  const bool read =
      tjDecompressHeader3(decoder, data, jpeg.size(), &width, &height, &subsampling,
                          &colourspace) == 0 &&
      (rgb.resize(3 * static_cast<std::size_t>(width) * height),
       tjDecompress2(decoder, data, jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0) == 0);
  tjDestroy(decoder);
  if (!read) throw std::runtime_error(name + " is not a readable JPEG");
  std::ofstream ppm(out / (name + ".ppm"), std::ios::binary);
  ppm << "P6\n" << width << " " << height << "\n255\n";
  ppm.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

void run_step(testing::VirtualRig& rig, const fs::path& out, const Json& step) {
  if (step.contains("scene")) {
    rig.set_scene(step["scene"]);
  } else if (step.contains("set")) {
    rig.set(property_names.at(step["set"].get<std::string>()), step["value"].get<std::uint32_t>());
  } else if (step.contains("shift")) {
    rig.set_shift(step["shift"][0].get<std::int32_t>(), step["shift"][1].get<std::int32_t>());
  } else if (step.contains("shoot")) {
    save(out, step["shoot"].get<std::string>(), rig.shoot());
  } else if (step.contains("live")) {
    rig.start_live_view();
    save(out, step["live"].get<std::string>(), rig.next_live_frame());
  } else {
    throw std::runtime_error("unknown step " + step.dump());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: virtual_shots RECIPE.json OUT_DIR\n");
    return 2;
  }
  try {
    const Json recipe = Json::parse(std::ifstream(argv[1]));
    const fs::path out = argv[2];
    testing::VirtualRig rig(out, recipe.value("scene", Json::object()));
    rig.connect();
    for (const Json& step : recipe.value("steps", Json::array())) run_step(rig, out, step);
    for (const std::string& problem : rig.reports) {
      std::fprintf(stderr, "scene: %s\n", problem.c_str());
    }
    return rig.reports.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "virtual_shots: %s\n", error.what());
    return 1;
  }
}
