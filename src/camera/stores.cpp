#include "camera/stores.hpp"

namespace kestrane::camera {

void ImageStore::replace(Bytes bytes) {
  std::shared_ptr<const Bytes> old = std::make_shared<const Bytes>(std::move(bytes));
  {
    std::lock_guard lock(mutex_);
    bytes_.swap(old);
  }
}

void ImageStore::clear() {
  std::shared_ptr<const Bytes> old;
  {
    std::lock_guard lock(mutex_);
    bytes_.swap(old);
  }
}

std::optional<Bytes> ImageStore::copy() const {
  const auto bytes = share();
  if (!bytes) return std::nullopt;
  return *bytes;
}

std::shared_ptr<const Bytes> ImageStore::share() const {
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
