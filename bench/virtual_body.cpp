// Times what the simulated body does per photo and per live-view frame:
// rendering the scene, building the EXIF and encoding the JPEG, beside two
// floors measured in the same run on the same pixels: the encoder alone on
// the ready buffer, and copying its bytes once.
//
//   build/bench/virtual_body_bench [ROUNDS]

#include "camera/virtual/virtual_body.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "camera/virtual/body_random.hpp"
#include "camera/virtual/exposure.hpp"
#include "camera/virtual/frame_renderer.hpp"
#include "camera/virtual/jpeg_encoder.hpp"
#include "camera/virtual/shot_exif.hpp"

namespace {

using namespace kestrane::camera;

double median_ms(int rounds, const std::function<void()>& work) {
  std::vector<double> times;
  work();  // warm caches and buffers
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

void measure(const char* name, const FrameLayout& layout, bool photo, int rounds) {
  const Scene scene;
  const FrameRenderer renderer(scene.seed);
  BodyRandom random(scene.seed);
  JpegEncoder encoder;
  std::vector<unsigned char> pixels;
  std::size_t size = 0;
  ShotRecord record;
  record.model = scene.product_name;
  record.width = layout.width;
  record.height = layout.height;

  const double whole = median_ms(rounds, [&] {
    ExposureInput input;
    input.photo = photo;
    input.jitter_stops = random.uniform(-0.03, 0.03);
    const Exposure exposure = expose(scene, BodySettings{}, input);
    renderer.render(layout, scene.card, exposure.white, random, pixels);
    const auto exif = photo ? exif_segment(record) : std::vector<unsigned char>{};
    size = encoder.encode(pixels, layout.width, layout.height, exif).size();
  });
  const double encode = median_ms(
      rounds, [&] { size = encoder.encode(pixels, layout.width, layout.height, {}).size(); });
  std::vector<unsigned char> copy(pixels.size());
  const double memcpy_ms =
      median_ms(rounds, [&] { std::memcpy(copy.data(), pixels.data(), pixels.size()); });
  std::printf(
      "%s %d x %d (%zu kB JPEG): render + EXIF + encode %.1f ms | floors: encode a ready "
      "buffer %.1f ms, memcpy of its %zu MB %.1f ms\n",
      name, layout.width, layout.height, size / 1024, whole, encode, pixels.size() >> 20,
      memcpy_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const Scene scene;
  measure("photo", {scene.photo_width, scene.photo_height(), 0, 1}, true, rounds);
  const double spare = (1.5 / (4.0 / 3) - 1) / 2;
  measure("live view", {live_view_width, live_view_height, -spare, 1 + spare}, false, rounds * 10);
}
