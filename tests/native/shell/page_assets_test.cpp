/*
 * Tests content types chosen by file extension and the loading of embedded pages. These are stored
 * compressed and handed out decompressed, with "/" serving the same bytes as "/index.html".
 */
#include "shell/page_assets.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrane {
namespace {

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(ContentType, FollowsTheExtension) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/styles.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/renderer.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/icon.png"), "image/png");
  EXPECT_EQ(content_type_for("/README"), "application/octet-stream");
  // Only the last extension counts, so .html.gz is unknown.
  EXPECT_EQ(content_type_for("/archive.html.gz"), "application/octet-stream");
}

TEST(EmbeddedPages, ServeTheMainPageDecompressed) {
  const auto index = load_page_asset(embedded_pages(), "/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  EXPECT_NE(text_of(index->bytes).find("<title>Kestrane</title>"), std::string::npos);
  const auto root = load_page_asset(embedded_pages(), "/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->bytes, index->bytes);
}

TEST(EmbeddedPages, AnswerNothingForUnknownPaths) {
  // Paths must match exactly: no normalisation of "..", a leading slash is required, and case
  // matters.
  for (const char* path : {"/missing.html", "/../index.html", "index.html", "/INDEX.HTML"}) {
    EXPECT_FALSE(load_page_asset(embedded_pages(), path)) << path;
  }
}

TEST(EmbeddedPages, RefuseDamagedBytes) {
  static const unsigned char garbage[] = {0xff, 0x00, 0x13, 0x37, 0x42};
  const EmbeddedFiles files{{"/x.html", std::span<const unsigned char>(garbage)}};
  EXPECT_FALSE(load_page_asset(files, "/x.html"));
  // Bytes that fail to decompress give no asset, and an empty input fails as well.
  EXPECT_FALSE(brotli_decompress(std::span<const unsigned char>(garbage, 0)));
}

}  // namespace
}  // namespace kestrane
