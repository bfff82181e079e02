#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "camera/sdk_ref.hpp"
#include "common/shared_bytes.hpp"

namespace kestrane::camera {

using Bytes = std::vector<std::byte>;

// One JPEG shared between the camera thread and a URI scheme. The bytes never
// change once stored, so readers share them instead of copying, and the lock is
// held only to swap or take a reference. They are kept in a sealed memfd, which
// the shell hands to a page's web process as it is: a photo reaches the page
// with one copy, the page's own.
class ImageStore {
 public:
  // Where the system refuses a memfd, the bytes are kept in plain memory instead.
  void replace(Bytes bytes);
  void clear();
  std::optional<Bytes> copy() const;
  // The stored bytes, kept alive for as long as the caller holds them.
  std::optional<SharedBytes> share() const;

 private:
  mutable std::mutex mutex_;
  std::optional<SharedBytes> bytes_;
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
