/*
 * Serves the application's own pages from Brotli-compressed embedded files. load_page_asset maps
 * the path, finds its bytes, decompresses them whole and labels them with the type their extension
 * implies.
 */
#include "shell/page_assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>
#include <utility>

namespace kestrane {

namespace {

// Lets unique_ptr destroy the decoder on every return path.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  // The last dot counts, so "app.min.js" gives ".js". The comparison is case-sensitive, so ".PNG"
  // falls back to opaque bytes.
  const auto dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view extension = path.substr(dot);
    for (const auto& [known, type] : kContentTypes) {
      if (extension == known) return type;
    }
  }
  return "application/octet-stream";
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const unsigned char> data) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  // Output is produced 64 KiB at a time and appended, so a result of any size needs only this one
  // buffer.
  std::array<std::uint8_t, 64 * 1024> chunk{};
  size_t available_in = data.size();
  const std::uint8_t* next_in = data.data();
  for (;;) {
    size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The written part is appended before the result is checked, so the final partial chunk is
    // kept.
    out.insert(out.end(), chunk.data(), next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // The whole input is supplied at once, so asking for more input means the stream is truncated;
    // this case, like an error, gives nullopt.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

std::optional<PageAsset> load_page_asset(const EmbeddedFiles& files, std::string_view path) {
  // The content type is taken from the mapped path, so "/" is served as HTML.
  if (path.empty() || path == "/") path = "/index.html";
  const auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  auto bytes = brotli_decompress(found->second);
  if (!bytes) return std::nullopt;
  return PageAsset{std::string(content_type_for(path)), std::move(*bytes)};
}

}  // namespace kestrane
