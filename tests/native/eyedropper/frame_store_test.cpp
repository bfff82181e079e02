/*
 * Tests `FrameStore` and `MarkedLock`. `replace_frames` swaps in a whole new list at once.
 * `clear_frames` empties the list but keeps the sample size. Lookups by id return the first frame
 * carrying that id. Pixels come out as `SharedBytes` pointing at the stored buffer, so a holder
 * keeps its bytes intact after the store moves on. The concurrent test checks that a reader sees
 * the list either before or after a replacement, never partway. The death tests show that a
 * `write` callback which throws leaves the lock broken, and every later `read` or `write` ends the
 * process.
 */
#include "eyedropper/frame_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace kestrane::eyedropper {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;

// Builds a frame filled with one byte value, with scale 1.25, x set to minus the width and y set
// to 7, so each geometry field is distinguishable. The size is computed in size_t before
// multiplying so large frames cannot overflow 32 bits.
DisplayCapture frame(std::uint32_t id, std::uint32_t width, std::uint32_t height,
                     std::uint8_t fill) {
  return {std::vector<std::uint8_t>(std::size_t{width} * height * 4, fill),
          1.25,
          id,
          width,
          height,
          -int(width),
          7};
}

TEST(FrameStoreTest, StartsEmptyWithSampleSizeZero) {
  FrameStore store;
  EXPECT_EQ(store.sample_size(), 0u);
  EXPECT_TRUE(store.geometry().empty());
  // Every lookup on an empty store misses, and `size` yields something that tests false.
  EXPECT_EQ(store.pixels(0), std::nullopt);
  EXPECT_FALSE(store.size(0));
}

TEST(FrameStoreTest, ReadersGetWhatTheyAskForFromTheFirstFrameWithTheId) {
  FrameStore store;
  // Two frames share id 5. Readers get the first one (1x1 filled with 3), so `pixels(5)` is 4
  // bytes of 3, not 36 bytes of 4.
  store.replace_frames({frame(4000000000u, 2, 1, 9), frame(5, 1, 1, 3), frame(5, 3, 3, 4)});
  EXPECT_THAT(store.geometry(),
              ElementsAre(FieldsAre(4000000000u, 2u, 1u, -2, 7), FieldsAre(5u, 1u, 1u, -1, 7),
                          FieldsAre(5u, 3u, 3u, -3, 7)));
  EXPECT_EQ(store.pixels(5), std::vector<std::uint8_t>(4, 3));
  EXPECT_EQ(store.pixels(4000000000u), std::vector<std::uint8_t>(8, 9));
  const auto size = store.size(5);
  ASSERT_TRUE(size);
  // `size` reports width, height and scale factor.
  EXPECT_THAT(*size, FieldsAre(1u, 1u, 1.25));
  EXPECT_EQ(store.pixels(6), std::nullopt);
}

// A frame is tens of megabytes: every request is handed the stored bytes, and a
// new capture leaves the frame a request is still serving as it was.
TEST(FrameStoreTest, HandsOutTheStoredPixelsAndKeepsThemWholeForTheirHolder) {
  FrameStore store;
  const SharedBytes stored = std::vector<std::uint8_t>(64, 0x11);
  store.replace_frames({{stored, 1.0, 3, 4, 4, 0, 0}});
  const auto served = store.pixels(3);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->data(), stored.data());
  EXPECT_EQ(store.pixels(3)->data(), stored.data());

  // After the replacement and the clear, the store no longer holds the first buffer, but `served`
  // still points at it unchanged.
  store.replace_frames({frame(3, 4, 4, 0x22)});
  store.clear_frames();
  EXPECT_EQ(served->data(), stored.data());
  EXPECT_EQ(*served, std::vector<std::uint8_t>(64, 0x11));
  EXPECT_EQ(store.pixels(3), std::nullopt);
}

TEST(FrameStoreTest, ReplacingDropsTheEarlierFramesAndClearingKeepsTheSampleSize) {
  FrameStore store;
  store.replace_frames({frame(1, 1, 1, 0), frame(2, 1, 1, 0)});
  store.set_sample_size(5);
  // Replacing frames does not touch the sample size set before it.
  store.replace_frames({frame(3, 1, 1, 0)});
  EXPECT_THAT(store.geometry(), ElementsAre(FieldsAre(3u, 1u, 1u, -1, 7)));
  store.clear_frames();
  // Clearing an already empty store is harmless.
  store.clear_frames();
  EXPECT_TRUE(store.geometry().empty());
  EXPECT_EQ(store.sample_size(), 5u);
}

TEST(FrameStoreTest, ReadersNeverSeeAHalfReplacedList) {
  FrameStore store;
  std::atomic<bool> stop = false;
  // The writer keeps replacing both frames with fill `i`, which wraps at 256. The jthread joins
  // when it leaves scope, after `stop` is set.
  std::jthread writer([&] {
    for (std::uint8_t i = 0; !stop; ++i)
      store.replace_frames({frame(1, 64, 64, i), frame(2, 8, 8, i)});
  });
  for (int i = 0; i < 2000; ++i) {
    const auto geometry = store.geometry();
    // Before the first replacement the list is empty, and afterwards it always holds both frames.
    ASSERT_TRUE(geometry.empty() || geometry.size() == 2);
    const auto pixels = store.pixels(1);
    if (pixels) {
      ASSERT_EQ(pixels->size(), 64u * 64 * 4);
      // Every one of the 64*64*4 = 16384 bytes must equal the first, so one frame never mixes
      // bytes from two writes.
      ASSERT_EQ(std::ranges::count(*pixels, pixels->span().front()),
                std::ptrdiff_t(pixels->size()));
    }
  }
  stop = true;
}

TEST(MarkedLockDeathTest, AHolderFailingLeavesTheLockBrokenForGood) {
  MarkedLock<int> lock(1);
  // The callback changes the value and then throws while still inside the lock. The exception
  // reaches the caller, and the lock is marked.
  EXPECT_THROW(lock.write([](int& value) {
    value = 2;
    throw std::runtime_error("failed halfway");
  }),
               std::runtime_error);
  // EXPECT_DEATH runs the call in a child process and matches "left broken" in its output.
  EXPECT_DEATH(lock.read([](const int& value) { return value; }), "left broken");
  EXPECT_DEATH(lock.write([](int& value) { value = 3; }), "left broken");
}

TEST(MarkedLockDeathTest, AFailureOutsideTheLockLeavesItWhole) {
  MarkedLock<int> lock(1);
  try {
    lock.write([](int& value) { value = 2; });
    // The throw comes after `write` has returned, so the lock is unaffected and keeps the written
    // 2.
    throw std::runtime_error("after the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(lock.read([](const int& value) { return value; }), 2);
}

}  // namespace
}  // namespace kestrane::eyedropper
