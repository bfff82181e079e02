/*
 * Keeps the latest photo and live-view frame as immutable shared bytes, and queues transfer items.
 * Each class guards its state with its own mutex and does heavy copying or freeing outside it.
 */
#include "camera/stores.hpp"

#include <memory>
#include <span>

#include "platform/sealed_memfd.hpp"

namespace kestrane::camera {

namespace {

// A sealed memfd is tried first. Otherwise the vector moves into a shared_ptr, and SharedBytes
// views it while keeping it alive.
SharedBytes keep(Bytes bytes) {
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  if (auto sealed = sealed_shared_bytes(view)) return std::move(*sealed);
  auto owned = std::make_shared<const Bytes>(std::move(bytes));
  return SharedBytes(
      owned, std::span(reinterpret_cast<const std::uint8_t*>(owned->data()), owned->size()));
}

}  // namespace

void ImageStore::replace(Bytes bytes) {
  // Made and freed outside the lock: a photo is megabytes.
  std::optional<SharedBytes> kept = keep(std::move(bytes));
  std::lock_guard lock(mutex_);
  // The previous bytes end up in kept, which is destroyed after the lock is released, so they are
  // freed unlocked.
  bytes_.swap(kept);
}

void ImageStore::clear() {
  std::optional<SharedBytes> old;
  std::lock_guard lock(mutex_);
  bytes_.swap(old);
}

// share holds the lock only to take a reference, and the copy is made after the lock is released.
std::optional<Bytes> ImageStore::copy() const {
  const auto bytes = share();
  if (!bytes) return std::nullopt;
  const auto* first = reinterpret_cast<const std::byte*>(bytes->data());
  return Bytes(first, first + bytes->size());
}

std::optional<SharedBytes> ImageStore::share() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void TransferQueue::push(SdkRef item) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(item));
}

std::vector<SdkRef> TransferQueue::take_all() {
  std::vector<SdkRef> taken;
  std::lock_guard lock(mutex_);
  taken.swap(items_);
  return taken;
}

}  // namespace kestrane::camera
