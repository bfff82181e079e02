/*
 * Checks the ImageStore that keeps the latest photo. Each stored photo sits in one sealed memfd
 * that every reader shares, and a replaced photo stays readable until its last reader lets go. The
 * store falls back to plain memory when no descriptor can be opened. Counting descriptors before
 * and after shows each memfd closing.
 */
#include "camera/stores.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <numeric>

#include "platform/sealed_memfd.hpp"
#include "support/open_fds.hpp"

namespace kestrane::camera {
namespace {

using kestrane::testing::open_fd_count;

// Fills size bytes counting up from first and wrapping past 255, so photos with different first
// values differ.
Bytes photo(std::size_t size, int first) {
  Bytes bytes(size);
  std::iota(reinterpret_cast<std::uint8_t*>(bytes.data()),
            reinterpret_cast<std::uint8_t*>(bytes.data()) + size, std::uint8_t(first));
  return bytes;
}

bool holds(const SharedBytes& shared, const Bytes& bytes) {
  return std::ranges::equal(
      shared.span(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(ImageStore, KeepsThePhotoInASealedMemfdUntilTheNextOne) {
  const long before = open_fd_count();
  ImageStore store;
  EXPECT_FALSE(store.share());
  // 3 << 20 bytes is 3 MiB.
  const Bytes first = photo(3 << 20, 1);
  store.replace(first);

  auto served = store.share();
  ASSERT_TRUE(served);
  EXPECT_TRUE(holds(*served, first));
  EXPECT_EQ(::fcntl(served->sealed_fd(), F_GET_SEALS),
            F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  // Mapping the descriptor afresh must show the same bytes the shared view holds.
  auto mapped = SealedMapping::map(served->sealed_fd());
  ASSERT_TRUE(mapped) << mapped.error();
  EXPECT_TRUE(std::ranges::equal(mapped->bytes(), served->span()));
  EXPECT_EQ(store.share()->data(), served->data()) << "each reader shares the one copy";
  EXPECT_EQ(open_fd_count(), before + 1);

  // A new shot replaces the stored one; a page still reading the old one keeps it whole.
  const Bytes second = photo(1000, 9);
  store.replace(second);
  EXPECT_TRUE(holds(*store.share(), second));
  EXPECT_NE(store.share()->sealed_fd(), served->sealed_fd());
  EXPECT_TRUE(holds(*served, first));
  EXPECT_EQ(open_fd_count(), before + 2);
  served.reset();
  EXPECT_EQ(open_fd_count(), before + 1) << "the old photo's memfd closes with its last reader";

  // After twenty more shots there is still one open memfd, so each replace closed the one before
  // it once nobody held it.
  for (int shot = 0; shot < 20; ++shot) store.replace(photo(5000, shot));
  EXPECT_EQ(open_fd_count(), before + 1);
  store.clear();
  EXPECT_FALSE(store.share());
  EXPECT_EQ(open_fd_count(), before);
}

// Out of descriptors, the photo is still kept, in plain memory.
TEST(ImageStore, KeepsThePhotoWhenNoMemfdCanBeMade) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // A soft limit of 0 makes any new descriptor fail. The hard limit is kept so the old limit can
  // be put back.
  const rlimit none{0, limit.rlim_max};
  ImageStore store;
  const Bytes shot = photo(4096, 3);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  store.replace(shot);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_TRUE(store.share());
  EXPECT_EQ(store.share()->sealed_fd(), -1);
  EXPECT_EQ(store.copy(), shot);
}

}  // namespace
}  // namespace kestrane::camera
