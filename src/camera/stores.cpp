#include "camera/stores.hpp"

namespace kestrane::camera {

void ImageStore::replace(Bytes bytes) {
  std::optional<Bytes> old(std::move(bytes));
  {
    std::lock_guard lock(mutex_);
    bytes_.swap(old);
  }
}

void ImageStore::clear() {
  std::optional<Bytes> old;
  {
    std::lock_guard lock(mutex_);
    bytes_.swap(old);
  }
}

std::optional<Bytes> ImageStore::copy() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

bool ImageStore::copy_to(std::vector<std::uint8_t>& out) const {
  std::lock_guard lock(mutex_);
  if (!bytes_) return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes_->data());
  out.assign(data, data + bytes_->size());
  return true;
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
