/*
 * Names a freshly started thread and reads the name back with pthread_getname_np, so the test's
 * own thread keeps its name.
 */
#include "platform/thread_name.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <string>
#include <thread>

namespace kestrane::platform {
namespace {

std::string name_given_in_a_thread(const std::string& name) {
  std::array<char, 64> read_back{};
  std::thread([&] {
    name_current_thread(name);
    pthread_getname_np(pthread_self(), read_back.data(), read_back.size());
  }).join();
  return read_back.data();
}

TEST(PlatformThreadName, NamesTheCallingThreadAndShortensLongNames) {
  EXPECT_EQ(name_given_in_a_thread("edsdk"), "edsdk");
  EXPECT_EQ(name_given_in_a_thread("main"), "main");
  // A thread name holds at most 15 characters, so "a-name-longer-than-fifteen" keeps its first 15:
  // "a-name-longer-t".
  EXPECT_EQ(name_given_in_a_thread("a-name-longer-than-fifteen"), "a-name-longer-t");
}

}  // namespace
}  // namespace kestrane::platform
