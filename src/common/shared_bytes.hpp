#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace kestrane {

// Immutable bytes shared by whoever holds them: a store, a scheme answer, the web
// engine reading it. Handing them on never copies; whatever owns the memory stays
// alive until the last holder lets go.
class SharedBytes {
 public:
  // Lets container-aware code (ranges, test matchers) read the bytes as a container.
  using value_type = std::uint8_t;
  using const_iterator = std::span<const std::uint8_t>::iterator;
  using iterator = const_iterator;

  SharedBytes() = default;
  // Takes the vector over; implicit so that answers built from a vector read as before.
  SharedBytes(std::vector<std::uint8_t> bytes)
      : SharedBytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  SharedBytes(std::initializer_list<std::uint8_t> bytes)
      : SharedBytes(std::vector<std::uint8_t>(bytes)) {}
  SharedBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
      : owner_(bytes), bytes_(bytes ? std::span(*bytes) : std::span<const std::uint8_t>()) {}
  // Bytes that live inside `owner`, such as a mapping or a segment of a store;
  // `sealed_fd`, when given, is a sealed memfd holding exactly these bytes, kept
  // open by `owner`.
  SharedBytes(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes,
              int sealed_fd = -1)
      : owner_(std::move(owner)), bytes_(bytes), sealed_fd_(sealed_fd) {}

  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::span<const std::uint8_t> span() const { return bytes_; }
  auto begin() const { return bytes_.begin(); }
  auto end() const { return bytes_.end(); }
  // A sealed memfd holding the bytes, which another process can map, or -1.
  int sealed_fd() const { return sealed_fd_; }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    return std::ranges::equal(a.bytes_, b.bytes_);
  }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> bytes_;
  int sealed_fd_ = -1;
};

}  // namespace kestrane
