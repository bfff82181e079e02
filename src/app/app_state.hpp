#pragma once

#include <optional>

namespace kestrane {

class Shell;
namespace camera {
class CameraService;
}
namespace eyedropper {
class FrameStore;
class DisplayCapturer;
}  // namespace eyedropper

// What commands may ask for besides their arguments. Filled during start-up,
// before any page can call a command.
struct AppState {
  Shell* shell = nullptr;
  // WindowEffectState: whether a translucent backdrop is active; registered by the
  // set-up step and never changed afterwards.
  std::optional<bool> window_effect;
  camera::CameraService* camera = nullptr;
  eyedropper::FrameStore* frames = nullptr;
  eyedropper::DisplayCapturer* displays = nullptr;
};

}  // namespace kestrane
