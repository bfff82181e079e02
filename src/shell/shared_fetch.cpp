/*
 * Decides whether a scheme handler's answer can be shown to a page through shared memory, and how,
 * and finds the path a handler is given for an address. fetch_view lets a response through only
 * when its status has a pinned reason text and every header is a token with plain text. There must
 * be exactly one "Access-Control-Allow-Origin: *" header, and no expose-headers or Content-Length
 * header. Only the safelisted headers are kept, in sent order and spelling.
 */
#include "shell/shared_fetch.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "common/json.hpp"

namespace kestrane {

namespace {

// The reason texts the engine's scheme path gives, as a page reads them.
constexpr std::array<std::pair<int, std::string_view>, 2> kStatusTexts{{
    {200, "OK"},
    {404, "Not Found"},
}};

constexpr std::array<std::string_view, 6> kSafelisted{
    "cache-control", "content-language", "content-type", "expires", "last-modified", "pragma",
};

// An ASCII case-insensitive comparison; names of different lengths are never equal.
bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// An HTTP token: non-empty, and made of letters, digits and the listed symbols only.
bool is_token(std::string_view name) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::ranges::all_of(name, [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || kSymbols.find(c) != kSymbols.npos;
  });
}

// Printable ASCII with no space at either end, which every layer passes on as it is.
bool is_plain_value(std::string_view value) {
  // Bytes 0x20 to 0x7E; an empty value passes.
  const bool printable = std::ranges::all_of(value, [](char c) { return c >= 0x20 && c < 0x7F; });
  return printable && (value.empty() || (value.front() != ' ' && value.back() != ' '));
}

bool is_safelisted(std::string_view name) {
  return std::ranges::any_of(kSafelisted, [&](std::string_view s) { return same_name(s, name); });
}

}  // namespace

std::optional<std::string> fetch_view(const SchemeResponse& response) {
  const auto status =
      std::ranges::find(kStatusTexts, response.status, &std::pair<int, std::string_view>::first);
  if (status == kStatusTexts.end()) return std::nullopt;
  // Counted so that both a missing header and a repeated one are refused at the end.
  int allow_origin = 0;
  Json visible = Json::array();
  for (const auto& [name, value] : response.headers) {
    if (!is_token(name) || !is_plain_value(value)) return std::nullopt;
    if (same_name(name, "Access-Control-Expose-Headers") || same_name(name, "Content-Length")) {
      return std::nullopt;
    }
    if (same_name(name, "Access-Control-Allow-Origin")) {
      if (value != "*") return std::nullopt;
      ++allow_origin;
    }
    // Headers that are not safelisted are dropped from the view, not refused.
    if (is_safelisted(name)) visible.push_back(Json::array({name, value}));
  }
  if (allow_origin != 1) return std::nullopt;
  return Json{{"status", response.status},
              {"statusText", std::string(status->second)},
              {"headers", std::move(visible)}}
      .dump();
}

std::optional<std::string> address_path(std::string_view address) {
  const std::size_t authority = address.find("://");
  // An address starting with "://" has no scheme and is refused.
  if (authority == address.npos || authority == 0) return std::nullopt;
  const std::string_view rest = address.substr(authority + 3);
  const std::size_t path = rest.find_first_of("/?#");
  if (path == rest.npos || rest[path] != '/') return std::nullopt;
  const std::string_view tail = rest.substr(path);
  return std::string(tail.substr(0, tail.find_first_of("?#")));
}

}  // namespace kestrane
