#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "camera/sdk_ref.hpp"

namespace kestrane::camera {

using Bytes = std::vector<std::byte>;

// One JPEG shared between the camera thread and a URI scheme. The lock is held
// only to swap or copy the bytes.
class ImageStore {
 public:
  void replace(Bytes bytes);
  void clear();
  std::optional<Bytes> copy() const;
  // Copies the bytes into `out` (replacing what it held); false when there are none.
  bool copy_to(std::vector<std::uint8_t>& out) const;

 private:
  mutable std::mutex mutex_;
  std::optional<Bytes> bytes_;
};

// Directory items the body asked to transfer, in arrival order. Whoever takes
// an item ends it with a download or a cancel and releases it.
class TransferQueue {
 public:
  void push(SdkRef item);
  std::vector<SdkRef> take_all();

 private:
  std::mutex mutex_;
  std::vector<SdkRef> items_;
};

// The stores the camera code shares with the URI schemes and the SDK callbacks.
struct CameraStores {
  ImageStore latest_shot;
  ImageStore latest_live_frame;
  TransferQueue transfer_queue;
  std::atomic<bool> camera_lost{false};
};

}  // namespace kestrane::camera
