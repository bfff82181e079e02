/*
 * Checks both camera scheme handlers. With an empty store each answers 404 and a short text body.
 * Once the store holds data, each answers 200 with the stored JPEG bytes. One table drives both
 * schemes, each row naming its handler, the store member it reads and its missing-body text.
 */
#include "app/camera_schemes.hpp"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeCase {
  const char* name;
  SchemeResponse (*serve)(const camera::CameraStores&);
  // A pointer to member, so one loop body can fill whichever store the row's handler serves.
  camera::ImageStore camera::CameraStores::*store;
  std::string missing;
};

TEST(CameraSchemes, ServeTheStoredJpegOr404) {
  for (const SchemeCase& c : {SchemeCase{"kslive", serve_live_scheme,
                                         &camera::CameraStores::latest_live_frame, "no frame"},
                              SchemeCase{"ksshot", serve_shot_scheme,
                                         &camera::CameraStores::latest_shot, "no capture"}}) {
    camera::CameraStores stores;
    const SchemeResponse missing = c.serve(stores);
    EXPECT_EQ(missing.status, 404) << c.name;
    EXPECT_EQ(missing.headers, (Headers{{"Access-Control-Allow-Origin", "*"}})) << c.name;
    EXPECT_EQ(std::string(missing.body.begin(), missing.body.end()), c.missing);

    (stores.*c.store).replace({std::byte{0xFF}, std::byte{0xD8}, std::byte{0x00}});
    const SchemeResponse found = c.serve(stores);
    EXPECT_EQ(found.status, 200) << c.name;
    EXPECT_EQ(found.headers, (Headers{{"Content-Type", "image/jpeg"},
                                      {"Cache-Control", "no-store"},
                                      {"Access-Control-Allow-Origin", "*"}}))
        << c.name;
    EXPECT_EQ(found.body, (std::vector<std::uint8_t>{0xFF, 0xD8, 0x00})) << c.name;
    // An equal data pointer shows the body shares the store's buffer rather than holding a copy.
    EXPECT_EQ(found.body.data(), (stores.*c.store).share()->data()) << c.name << " copied";
    // A non-negative sealed fd shows the body lives in shared memory.
    EXPECT_GE(found.body.sealed_fd(), 0) << c.name << " not in shared memory";
  }
}

}  // namespace
}  // namespace kestrane
