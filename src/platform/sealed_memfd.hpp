#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "common/result.hpp"
#include "common/shared_bytes.hpp"

namespace kestrane {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// An anonymous in-memory file holding `bytes`, sealed so that nobody can change
// its size or contents any more: a process it is passed to can map it and read it
// without fearing that it shrinks under the mapping.
Result<UniqueFd> sealed_memfd(std::span<const std::uint8_t> bytes);

// A read-only mapping of a file sealed by `sealed_memfd`.
class SealedMapping {
 public:
  // Fails on a descriptor that is not such a sealed file.
  static Result<SealedMapping> map(int fd);

  SealedMapping(SealedMapping&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}
  SealedMapping& operator=(SealedMapping&&) = delete;
  ~SealedMapping();

  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  explicit SealedMapping(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> bytes_;
};

// `bytes` copied once into a sealed memfd mapped here. A store that keeps a body
// this way hands it to a page through shared memory without copying it again.
Result<SharedBytes> sealed_shared_bytes(std::span<const std::uint8_t> bytes);

// Room for `size` bytes written once in place and then only read: a memfd mapped
// writable here until `seal` hands the bytes on, sealed, without copying them.
// A producer that fills it directly spares the copy `sealed_shared_bytes` makes.
class UnsealedMemfd {
 public:
  static Result<UnsealedMemfd> create(std::size_t size);

  UnsealedMemfd(UnsealedMemfd&& other) noexcept
      : fd_(std::move(other.fd_)), bytes_(std::exchange(other.bytes_, {})) {}
  UnsealedMemfd& operator=(UnsealedMemfd&&) = delete;
  ~UnsealedMemfd();

  std::span<std::uint8_t> bytes() const { return bytes_; }
  // Ends the writing: the writable mapping goes, the file is sealed and mapped
  // again read-only.
  Result<SharedBytes> seal() &&;

 private:
  UnsealedMemfd(UniqueFd fd, std::span<std::uint8_t> bytes) : fd_(std::move(fd)), bytes_(bytes) {}
  UniqueFd fd_;
  std::span<std::uint8_t> bytes_;
};

}  // namespace kestrane
