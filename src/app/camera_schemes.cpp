#include "app/camera_schemes.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrane {

namespace {

// The pages live on another origin, so every answer allows any origin to read it.
SchemeResponse serve_image(const camera::ImageStore& store, std::string_view missing) {
  SchemeResponse response;
  auto bytes = store.share();
  if (!bytes) {
    response.status = 404;
    response.headers = {{"Access-Control-Allow-Origin", "*"}};
    response.body = std::vector<std::uint8_t>(missing.begin(), missing.end());
    return response;
  }
  // The answer holds the stored bytes themselves, memfd and all: no copy per request.
  response.body = std::move(*bytes);
  response.headers = {{"Content-Type", "image/jpeg"},
                      {"Cache-Control", "no-store"},
                      {"Access-Control-Allow-Origin", "*"}};
  return response;
}

}  // namespace

SchemeResponse serve_live_scheme(const camera::CameraStores& stores) {
  return serve_image(stores.latest_live_frame, "no frame");
}

SchemeResponse serve_shot_scheme(const camera::CameraStores& stores) {
  return serve_image(stores.latest_shot, "no capture");
}

}  // namespace kestrane
