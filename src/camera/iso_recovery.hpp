#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "camera/camera_context.hpp"
#include "camera/requests.hpp"
#include "camera/session.hpp"

namespace kestrane::camera {

// What opening and closing a session need from the live-view ISO boost: an ISO
// left raised by an earlier run is put back through these two.
class IsoRecovery {
 public:
  virtual ~IsoRecovery() = default;
  // The operator's ISO code recorded for this model, if any.
  virtual std::optional<std::uint32_t> saved_iso_for(std::string_view model) = 0;
  // Writes `session.saved_iso` back to the body and forgets it once the body
  // shows it.
  virtual Done restore(CameraContext& context, CameraSession& session) = 0;
};

// Until live view can raise the ISO, nothing is ever recorded to put back.
class NoIsoRecovery final : public IsoRecovery {
 public:
  std::optional<std::uint32_t> saved_iso_for(std::string_view) override { return std::nullopt; }
  Done restore(CameraContext&, CameraSession&) override { return {}; }
};

}  // namespace kestrane::camera
