#pragma once

#include "camera/stores.hpp"
#include "shell/shell.hpp"

namespace kestrane {

// "kslive": the latest live-view frame. "ksshot": the latest saved photo. Any
// path answers; the page asks for "latest". Each takes a reference to the stored
// bytes under the store's lock and builds the response after releasing it.
SchemeResponse serve_live_scheme(const camera::CameraStores& stores);
SchemeResponse serve_shot_scheme(const camera::CameraStores& stores);

}  // namespace kestrane
