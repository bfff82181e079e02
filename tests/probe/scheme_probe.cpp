// The program's shell, windows and pages with no commands and two byte schemes:
// "kstest", whose answers are picked by path, and the program's own "ksshot"
// over a camera store that "kstest://localhost/shoot/{size}" fills with a photo
// of that size. The end-to-end tests and the benchmarks fetch from it the way the
// pages fetch frames and photos.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_config.hpp"
#include "app/camera_schemes.hpp"
#include "platform/sealed_memfd.hpp"
#include "shell/shell_config.hpp"

namespace kestrane {
namespace {

constexpr std::size_t kLargestBody = 64u << 20;

using Header = std::pair<std::string, std::string>;

const std::vector<Header> kBytesHeaders{{"Content-Type", "application/octet-stream"},
                                        {"Cache-Control", "no-store"},
                                        {"Access-Control-Allow-Origin", "*"}};

// Every byte depends on its offset, so a lost, doubled or shifted chunk shows.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 16));
  return bytes;
}

std::vector<std::uint8_t> text(std::string_view value) { return {value.begin(), value.end()}; }

// Bodies are made once per size, as a store would hold them: in a plain buffer, or
// in a sealed memfd.
SharedBytes stored_body(std::size_t size, bool sealed) {
  static std::mutex mutex;
  static std::map<std::pair<std::size_t, bool>, SharedBytes> bodies;
  std::lock_guard lock(mutex);
  auto& body = bodies[{size, sealed}];
  if (body.size() == size) return body;
  if (!sealed) return body = pattern(size);
  auto made = sealed_shared_bytes(pattern(size));
  if (!made) std::fprintf(stderr, "%s\n", made.error().c_str());
  return body = made.value_or(SharedBytes());
}

std::optional<std::size_t> size_in(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix)) return std::nullopt;
  const std::size_t size = std::strtoull(path.data() + prefix.size(), nullptr, 10);
  return size <= kLargestBody ? std::optional(size) : std::nullopt;
}

camera::CameraStores& camera_stores() {
  static camera::CameraStores stores;
  return stores;
}

// A body that starts as a JPEG does, the way the camera thread stores a photo.
void store_photo(std::size_t size) {
  camera::Bytes photo(size);
  const auto bytes = pattern(size);
  std::ranges::transform(bytes, photo.begin(), [](std::uint8_t b) { return std::byte(b); });
  if (size >= 2) photo[0] = std::byte{0xFF}, photo[1] = std::byte{0xD8};
  camera_stores().latest_shot.replace(std::move(photo));
}

SchemeResponse serve_test_scheme(const SchemeRequest& request) {
  const std::string_view path = request.path;
  if (const auto size = size_in(path, "/shoot/")) {
    store_photo(*size);
    return {200, {{"Access-Control-Allow-Origin", "*"}}, text("stored")};
  }
  if (const auto size = size_in(path, "/bytes/")) {
    return {200, kBytesHeaders, stored_body(*size, false)};
  }
  if (const auto size = size_in(path, "/sealed/")) {
    return {200, kBytesHeaders, stored_body(*size, true)};
  }
  if (path == "/missing") return {404, {{"Access-Control-Allow-Origin", "*"}}, text("no capture")};
  if (path == "/bare") return {404, {}, text("frame not found")};
  if (path.starts_with("/echo")) {
    return {200,
            {{"Content-Type", "text/plain; charset=utf-8"}, {"Access-Control-Allow-Origin", "*"}},
            text(request.uri + "\n" + request.path)};
  }
  if (path == "/headers") {
    return {200,
            {{"Content-Type", "image/jpeg"},
             {"X-Frame-Width", "5120"},
             {"Cache-Control", "no-store"},
             {"Cache-Control", "max-age=0"},
             {"Content-Language", "en"},
             {"Access-Control-Allow-Origin", "*"}},
            text("\xFF\xD8\xFF")};
  }
  if (path == "/exposed") {
    return {200,
            {{"X-Frame-Width", "5120"},
             {"Access-Control-Expose-Headers", "X-Frame-Width"},
             {"Access-Control-Allow-Origin", "*"}},
            text("exposed")};
  }
  if (path == "/no-content") return {204, {{"Access-Control-Allow-Origin", "*"}}, {}};
  if (path == "/teapot") return {418, {{"Access-Control-Allow-Origin", "*"}}, text("short")};
  return {404, {{"Access-Control-Allow-Origin", "*"}}, text("unknown probe path")};
}

}  // namespace
}  // namespace kestrane

int main(int argc, char** argv) {
  using namespace kestrane;
  auto app = build_app_config_on_large_stack();
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  ShellConfig config;
  config.identifier = "app.kestrane.Probe";
  config.product_name = app->product_name;
  config.version = app->version;
  config.windows = app->windows;
  config.pages = app->frontend;
  config.schemes = {{"kstest", serve_test_scheme}, {"ksshot", [](const SchemeRequest&) {
                                                      return serve_shot_scheme(camera_stores());
                                                    }}};
  config.commands = [](Invocation) { return false; };
  const char* bodies = std::getenv("KESTRANE_PROBE_BODIES");
  config.shared_memory_bodies = !bodies || std::string_view(bodies) != "scheme";
  for (int i = 1; i < argc; ++i) {
    config.automation = config.automation || std::string_view(argv[i]) == "--automation";
  }
  const auto status = run_shell(std::move(config));
  if (!status) std::fprintf(stderr, "%s\n", status.error().c_str());
  return status ? *status : 1;
}
