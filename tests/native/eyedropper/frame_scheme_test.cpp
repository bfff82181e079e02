/*
 * Tests how `frame_id_from_address` reads a frame id out of an address, and how
 * `serve_frame_scheme` answers requests from a `FrameStore`. The parser cases show the following:
 * the rightmost path piece that parses as an unsigned 32-bit number wins, text after `?` or `#` is
 * ignored, and one leading `+` is allowed. Before each test, the fixture fills a store with frames
 * 5 and 4000000000. `serve` wraps a URI in a request whose second field is empty. A hit returns
 * the stored bytes themselves, and any miss is a bare 404.
 */
#include "eyedropper/frame_scheme.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace kestrane::eyedropper {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

TEST(FrameAddressTest, TheLastNumericPieceIsTheId) {
  // Each pair holds an address and the id expected from it. "7/5" and "5/word" both give 5, so
  // non-numeric pieces are skipped and the rightmost number is used. 4294967295 is the largest
  // uint32 and passes, while one more is nullopt rather than wrapping. "007" reads as 7, and a
  // bare "8" needs no scheme.
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"ksframe://localhost/5", 5},
      {"ksframe://localhost/5/word", 5},
      {"ksframe://localhost/7/5", 5},
      {"ksframe://localhost/5/", 5},
      {"ksframe://localhost/12?frame=9", 12},
      {"ksframe://localhost/12#9", 12},
      {"ksframe://localhost/frame?7", std::nullopt},
      {"ksframe://localhost/", std::nullopt},
      {"ksframe://localhost/word", std::nullopt},
      {"ksframe://localhost/+5", 5},
      {"ksframe://localhost/++5", std::nullopt},
      {"ksframe://localhost/+", std::nullopt},
      {"ksframe://localhost/-5", std::nullopt},
      {"ksframe://localhost/5a", std::nullopt},
      {"ksframe://localhost/%205", std::nullopt},
      {"ksframe://localhost/4294967295", 4294967295u},
      {"ksframe://localhost/4294967296", std::nullopt},
      {"ksframe://localhost/99999999999999999999", std::nullopt},
      {"ksframe://localhost/3000000000", 3000000000u},
      {"ksframe://localhost/007", 7},
      {"8", 8},
      {"", std::nullopt},
  };
  for (const auto& [address, id] : cases) {
    // Streaming the address names the failing case.
    EXPECT_EQ(frame_id_from_address(address), id) << address;
  }
}

class FrameSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fields follow DisplayCapture order: pixels, scale, id, width, height, x, y. Frame 5 is
    // 2x1 pixels backed by `first`. Frame 4000000000 lies above INT32_MAX and holds four 9s, so a
    // lookup across the full unsigned range is exercised.
    store.replace_frames(
        {{first, 1.0, 5, 2, 1, 0, 0}, {SharedBytes{9, 9, 9, 9}, 1.0, 4000000000u, 1, 1, 2, 0}});
  }

  SchemeResponse serve(const std::string& uri) { return serve_frame_scheme(store, {uri, ""}); }

  // Kept in the fixture so the buffer the store shares stays alive for the pointer comparison
  // below.
  const SharedBytes first{1, 2, 3, 255, 4, 5, 6, 255};
  FrameStore store;
};

TEST_F(FrameSchemeTest, AStoredFrameIsServedRawWithItsThreeHeaders) {
  for (const char* uri : {"ksframe://localhost/5", "ksframe://localhost/5/word",
                          "ksframe://localhost/5/", "ksframe://localhost/7/5"}) {
    const SchemeResponse response = serve(uri);
    EXPECT_EQ(response.status, 200) << uri;
    EXPECT_THAT(response.headers, ElementsAre(Pair("Content-Type", "application/octet-stream"),
                                              Pair("Cache-Control", "no-store"),
                                              Pair("Access-Control-Allow-Origin", "*")));
    EXPECT_THAT(response.body, ElementsAre(1, 2, 3, 255, 4, 5, 6, 255)) << uri;
    EXPECT_EQ(response.body.data(), first.data()) << "the stored frame itself, not a copy";
  }
  EXPECT_THAT(serve("ksframe://localhost/4000000000").body, ElementsAre(9, 9, 9, 9));
}

TEST_F(FrameSchemeTest, AnythingElseIsA404WithNoHeaderAtAll) {
  // 7 is not stored, and the 5 to its left is never tried.
  for (const char* uri : {"ksframe://localhost/5/7", "ksframe://localhost/", "ksframe://x/word",
                          "ksframe://localhost/4294967301"}) {
    const SchemeResponse response = serve(uri);
    EXPECT_EQ(response.status, 404) << uri;
    EXPECT_THAT(response.headers, IsEmpty());
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "frame not found");
  }
}

}  // namespace
}  // namespace kestrane::eyedropper
