/*
 * Builds in-memory files (memfds) whose size and contents are fixed by seals, and maps them
 * read-only so their bytes can be handed out as SharedBytes. There are two ways in: sealed_memfd
 * copies given bytes into a new memfd and seals it, while UnsealedMemfd maps a sized memfd
 * writable so a producer can fill it in place and seal it afterwards. Both end in share_sealed,
 * which maps the sealed file through SealedMapping and keeps the descriptor and the mapping
 * together in one shared object for as long as any SharedBytes refers to it. SealedMapping::map
 * checks the seals itself before it maps, whatever the descriptor's source.
 */
#include "platform/sealed_memfd.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace kestrane {

namespace {

// The file can neither shrink, grow nor be written, and F_SEAL_SEAL forbids any later change to
// the seals; map demands that all four bits are present.
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// Reads errno, so it has to be called straight after the failing call, before anything else can
// overwrite it.
std::string system_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

Result<UniqueFd> new_memfd() {
  // MFD_ALLOW_SEALING is what lets add_seals work later; MFD_CLOEXEC keeps the descriptor out of
  // programs this process starts.
  UniqueFd fd(::memfd_create("kestrane-body", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd.get() < 0) return std::unexpected(system_error("memfd_create"));
  return fd;
}

Result<void> add_seals(int fd) {
  if (::fcntl(fd, F_ADD_SEALS, kSeals) != 0) return std::unexpected(system_error("sealing"));
  return {};
}

// A write may store fewer bytes than asked, so the span advances by what was written, e.g. 10000
// bytes going out as 8192 and then 1808; EINTR retries, and a zero return counts as failure so the
// loop cannot spin.
Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return std::unexpected(system_error("write"));
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

// One object holds both, so a single shared_ptr governs their lifetime; members are destroyed in
// reverse order, so the unmapping happens before the close.
struct Sealed {
  UniqueFd fd;
  SealedMapping mapping;
};

// The bytes of a sealed memfd, mapped here and kept open as long as they are held.
Result<SharedBytes> share_sealed(UniqueFd fd) {
  auto mapping = SealedMapping::map(fd.get());
  if (!mapping) return std::unexpected(mapping.error());
  auto sealed = std::make_shared<const Sealed>(std::move(fd), std::move(*mapping));
  // SharedBytes shares ownership of sealed, which keeps the mapping valid while any copy exists,
  // and it also carries the descriptor number.
  return SharedBytes(sealed, sealed->mapping.bytes(), sealed->fd.get());
}

}  // namespace

// Closes the descriptor held now before taking the other's; the self-check keeps a self-move from
// closing the descriptor it is meant to keep.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

// On any failure the partly built fd goes out of scope and is closed, so no unsealed memfd leaves
// here. The write has to come first because the write and grow seals would refuse it afterwards.
Result<UniqueFd> sealed_memfd(std::span<const std::uint8_t> bytes) {
  auto fd = new_memfd();
  if (!fd) return fd;
  if (auto written = write_all(fd->get(), bytes); !written) return std::unexpected(written.error());
  if (auto sealed = add_seals(fd->get()); !sealed) return std::unexpected(sealed.error());
  return fd;
}

Result<SealedMapping> SealedMapping::map(int fd) {
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0) return std::unexpected(system_error("reading the seals"));
  // Extra seals are accepted; a file missing any one of the four could still change size or
  // contents under the mapping.
  if ((seals & kSeals) != kSeals) return std::unexpected("the body's file is not sealed");
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(system_error("fstat"));
  const auto size = static_cast<std::size_t>(status.st_size);
  // An empty file is never mapped, because mmap refuses a zero length; the empty span also tells
  // the destructor that there is nothing to unmap.
  if (size == 0) return SealedMapping({});
  // Populating up front takes the page faults in one pass instead of one by one.
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) return std::unexpected(system_error("mmap"));
  return SealedMapping({static_cast<const std::uint8_t*>(data), size});
}

SealedMapping::~SealedMapping() {
  if (!bytes_.empty()) ::munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
}

Result<SharedBytes> sealed_shared_bytes(std::span<const std::uint8_t> bytes) {
  auto fd = sealed_memfd(bytes);
  if (!fd) return std::unexpected(fd.error());
  return share_sealed(std::move(*fd));
}

Result<UnsealedMemfd> UnsealedMemfd::create(std::size_t size) {
  auto fd = new_memfd();
  if (!fd) return std::unexpected(fd.error());
  // ftruncate gives the file its full size as zero bytes before the mapping, so every byte of the
  // mapping lies inside the file.
  if (::ftruncate(fd->get(), static_cast<off_t>(size)) != 0) {
    return std::unexpected(system_error("ftruncate"));
  }
  if (size == 0) return UnsealedMemfd(std::move(*fd), {});
  // Populating up front takes the page faults in one pass instead of one by one.
  void* data =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd->get(), 0);
  if (data == MAP_FAILED) return std::unexpected(system_error("mmap"));
  return UnsealedMemfd(std::move(*fd), {static_cast<std::uint8_t*>(data), size});
}

UnsealedMemfd::~UnsealedMemfd() {
  if (!bytes_.empty()) ::munmap(bytes_.data(), bytes_.size());
}

// Works only on an rvalue, e.g. std::move(memfd).seal(), because the descriptor moves out;
// afterwards the object holds neither a mapping nor a descriptor.
Result<SharedBytes> UnsealedMemfd::seal() && {
  // The kernel refuses the write seal while a writable mapping exists.
  if (!bytes_.empty()) ::munmap(bytes_.data(), bytes_.size());
  // Cleared so the destructor does not unmap a second time.
  bytes_ = {};
  if (auto sealed = add_seals(fd_.get()); !sealed) return std::unexpected(sealed.error());
  // The same file is mapped again, read-only, by SealedMapping::map, so the bytes the producer
  // wrote reach readers without a copy.
  return share_sealed(std::move(fd_));
}

}  // namespace kestrane
