// Times the capture of one 5120 x 2880 monitor against a plain memcpy of the same
// bytes in the same run. Run through bench/capture.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "eyedropper/bulk_allocator.hpp"
#include "eyedropper/x11_display_capturer.hpp"
#include "platform/sealed_memfd.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double median_ms(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

}  // namespace

int main() {
  constexpr int kRuns = 15;
  kestrane::eyedropper::X11DisplayCapturer capturer;
  std::size_t bytes = 0;
  auto capture_one = [&] {
    auto frames = capturer.capture_all_displays(std::chrono::milliseconds(0), 1);
    if (!frames || frames->size() != 1) {
      std::fprintf(stderr, "capture failed\n");
      std::exit(1);
    }
    bytes = frames->front().pixels.size();
  };
  // The first capture also makes the shared-memory segment the later ones reuse.
  const double first = median_ms(1, capture_one);
  const double capture = median_ms(kRuns, capture_one);
  const std::vector<std::uint8_t> source(bytes, 0x5a);
  // Into fresh memory allocated as a frame is, since each capture fills a new frame.
  const double copy_fresh = median_ms(kRuns, [&] {
    kestrane::eyedropper::PixelBuffer target(bytes);
    std::memcpy(target.data(), source.data(), bytes);
  });
  // Into a fresh memfd sealed afterwards, as each capture now fills one.
  const double copy_memfd = median_ms(kRuns, [&] {
    auto memfd = kestrane::UnsealedMemfd::create(bytes);
    if (!memfd) std::exit(1);
    std::memcpy(memfd->bytes().data(), source.data(), bytes);
    if (!std::move(*memfd).seal()) std::exit(1);
  });
  std::vector<std::uint8_t> warm(bytes);
  const double copy_warm =
      median_ms(kRuns, [&] { std::memcpy(warm.data(), source.data(), bytes); });
  std::printf("frame bytes             %zu\n", bytes);
  std::printf("first capture           %.1f ms\n", first);
  std::printf("capture, median         %.1f ms\n", capture);
  std::printf("memcpy to a fresh frame %.1f ms  (capture %.2fx)\n", copy_fresh,
              capture / copy_fresh);
  std::printf("memcpy to a fresh memfd  %.1f ms  (capture %.2fx)\n", copy_memfd,
              capture / copy_memfd);
  std::printf("memcpy to warm memory   %.1f ms  (capture %.2fx)\n", copy_warm, capture / copy_warm);
}
