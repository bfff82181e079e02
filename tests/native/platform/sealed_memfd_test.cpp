/*
 * Tests memfd-backed byte buffers. Bytes are copied into a memfd, sealed, and read back through a
 * read-only SealedMapping. An UnsealedMemfd is written in place and then sealed. SharedBytes holds
 * either a sealed buffer or a plain vector. Every content check compares against the counting
 * pattern. Descriptor checks use fcntl and an open-descriptor count to show that each owner closes
 * what it holds.
 */
#include "platform/sealed_memfd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <numeric>
#include <vector>

#include "support/open_fds.hpp"

namespace kestrane {
namespace {

// Counts up from 7 and wraps at 256, so neighbouring bytes always differ and a shifted copy would
// not compare equal.
std::vector<std::uint8_t> counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
  return bytes;
}

TEST(SealedMemfd, CarriesTheBytesToAReadOnlyMapping) {
  // Covers empty, a single byte, exactly 4096 bytes, and 3 MiB plus 5, a size that is not a
  // multiple of 4096.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{3 << 20} + 5}) {
    const auto bytes = counting(size);
    auto fd = sealed_memfd(bytes);
    ASSERT_TRUE(fd) << fd.error();
    auto mapping = SealedMapping::map(fd->get());
    ASSERT_TRUE(mapping) << mapping.error();
    EXPECT_TRUE(std::ranges::equal(mapping->bytes(), bytes)) << size;
  }
}

TEST(SealedMemfd, CannotBeChangedOnceMade) {
  const auto bytes = counting(100);
  auto fd = sealed_memfd(bytes);
  ASSERT_TRUE(fd);
  // Shrinking and growing are both refused, as are writes, writable shared mappings and any
  // further seal.
  EXPECT_NE(::ftruncate(fd->get(), 10), 0);
  EXPECT_NE(::ftruncate(fd->get(), 1000), 0);
  EXPECT_LT(::pwrite(fd->get(), "x", 1, 0), 0);
  EXPECT_EQ(::mmap(nullptr, 100, PROT_WRITE, MAP_SHARED, fd->get(), 0), MAP_FAILED);
  EXPECT_NE(::fcntl(fd->get(), F_ADD_SEALS, 0), 0);
}

TEST(SealedMapping, RefusesWhatCouldShrinkUnderIt) {
  // An unsealed memfd holding 3 bytes is refused even though it is mappable, as the test name
  // gives it: it could still shrink. A pipe end and -1 are refused as well.
  UniqueFd unsealed(::memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  ASSERT_EQ(::write(unsealed.get(), "abc", 3), 3);
  EXPECT_FALSE(SealedMapping::map(unsealed.get()));

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]), write_end(ends[1]);
  EXPECT_FALSE(SealedMapping::map(read_end.get()));
  EXPECT_FALSE(SealedMapping::map(-1));
}

TEST(UniqueFd, ClosesWhatItOwnsOnce) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    UniqueFd first(ends[0]);
    UniqueFd second(std::move(first));
    // A moved-from UniqueFd holds -1.
    EXPECT_EQ(first.get(), -1);
    first = std::move(second);
    EXPECT_EQ(first.get(), ends[0]);
  }
  // F_GETFD failing shows that the descriptor was closed when the scope ended.
  EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1);
  ::close(ends[1]);
}

TEST(SealedSharedBytes, AreReadHereAndMappableElsewhereUntilTheLastHolderLetsGo) {
  const auto bytes = counting(10000);
  int fd = -1;
  {
    auto made = sealed_shared_bytes(bytes);
    ASSERT_TRUE(made) << made.error();
    // The copy keeps the sealed buffer and its descriptor alive after the original is reset to
    // empty. Only when the copy's scope ends does the descriptor close.
    const SharedBytes copy = *made;
    made = SharedBytes();
    EXPECT_TRUE(std::ranges::equal(copy, bytes));
    fd = copy.sealed_fd();
    ASSERT_GE(fd, 0);
    auto elsewhere = SealedMapping::map(fd);
    ASSERT_TRUE(elsewhere);
    EXPECT_TRUE(std::ranges::equal(elsewhere->bytes(), bytes));
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST(UnsealedMemfd, SealsWhatWasWrittenInPlace) {
  // The descriptor count before and after shows that nothing leaks, including the memfd dropped
  // without ever being sealed.
  const long before = kestrane::testing::open_fd_count();
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{5 << 20} + 3}) {
    const auto bytes = counting(size);
    auto memfd = UnsealedMemfd::create(size);
    ASSERT_TRUE(memfd) << memfd.error();
    ASSERT_EQ(memfd->bytes().size(), size);
    std::ranges::copy(bytes, memfd->bytes().begin());
    // seal is called on an rvalue, so the unsealed handle is given up in exchange for the sealed
    // bytes.
    auto sealed = std::move(*memfd).seal();
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_TRUE(std::ranges::equal(*sealed, bytes)) << size;
    auto elsewhere = SealedMapping::map(sealed->sealed_fd());
    ASSERT_TRUE(elsewhere) << elsewhere.error();
    EXPECT_TRUE(std::ranges::equal(elsewhere->bytes(), bytes)) << size;
  }
  {
    auto dropped = UnsealedMemfd::create(4096);
    ASSERT_TRUE(dropped) << "dropped before it is sealed";
  }
  EXPECT_EQ(kestrane::testing::open_fd_count(), before);
}

TEST(SharedBytes, HandsTheSameMemoryOn) {
  // A SharedBytes made from a vector shares that memory rather than copying it, has no sealed
  // descriptor (-1), and compares equal by content.
  auto stored = std::make_shared<const std::vector<std::uint8_t>>(counting(64));
  const SharedBytes answer = stored;
  const SharedBytes handed = answer;
  EXPECT_EQ(handed.data(), stored->data());
  EXPECT_EQ(handed.size(), 64u);
  EXPECT_EQ(handed.sealed_fd(), -1);
  EXPECT_EQ(handed, SharedBytes(counting(64)));
  EXPECT_TRUE(SharedBytes().empty());
}

}  // namespace
}  // namespace kestrane
