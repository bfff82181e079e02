/*
 * Turns arbitrary bytes into valid UTF-8, and trims Unicode white space, by decoding to code
 * points and encoding them back. decode never fails: any byte that cannot start or continue a
 * well-formed sequence yields U+FFFD. As a result, encode only ever receives scalar values it can
 * write.
 */
#include "camera/text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kestrane::camera {

namespace {

constexpr char32_t replacement = 0xFFFD;

struct Lead {
  int length;        // bytes in the whole sequence
  std::uint8_t low;  // range of the second byte
  std::uint8_t high;
};

// Follows the Unicode table of well-formed sequences, so overlong forms and
// surrogates are rejected at their second byte.
Lead lead_of(std::uint8_t byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

std::vector<char32_t> decode(std::string_view bytes) {
  std::vector<char32_t> points;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto first = static_cast<std::uint8_t>(bytes[at]);
    const Lead lead = lead_of(first);
    if (lead.length == 1) {
      points.push_back(first);
      ++at;
      continue;
    }
    if (lead.length == 0) {
      points.push_back(replacement);
      ++at;
      continue;
    }
    // The lead byte keeps its low bits: 0xFF >> 3 = 0x1F for two bytes, 0x0F for three and 0x07
    // for four. For C3 A9, 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t point = first & (0xFF >> (lead.length + 1));
    std::size_t next = at + 1;
    bool whole = true;
    for (int index = 1; index < lead.length; ++index, ++next) {
      if (next >= bytes.size()) {
        whole = false;
        break;
      }
      const auto byte = static_cast<std::uint8_t>(bytes[next]);
      const std::uint8_t low = index == 1 ? lead.low : 0x80;
      const std::uint8_t high = index == 1 ? lead.high : 0xBF;
      if (byte < low || byte > high) {
        whole = false;
        break;
      }
      point = (point << 6) | (byte & 0x3F);
    }
    points.push_back(whole ? point : replacement);
    // On a bad byte, next stays on it, so that byte is read again as a lead. E0 80 gives two
    // U+FFFD, one for E0 and one for the stray 80. A cut-off E2 82 at the end gives a single
    // U+FFFD for both bytes.
    at = next;
  }
  return points;
}

// Picks the shortest form by range. The points come from decode, so none exceeds 0x10FFFF and none
// is a surrogate.
void append_utf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

std::string encode(std::span<const char32_t> points) {
  std::string out;
  for (const char32_t point : points) append_utf8(out, point);
  return out;
}

bool is_unicode_space(char32_t point) {
  constexpr std::array<char32_t, 12> singles{0x20,   0x85,   0xA0,   0x1680, 0x2028, 0x2029,
                                             0x202F, 0x205F, 0x3000, 0x09,   0x0A,   0x0B};
  // Tab through carriage return (0x09 to 0x0D) are split between the list and the range test.
  return std::ranges::find(singles, point) != singles.end() || (point >= 0x0C && point <= 0x0D) ||
         (point >= 0x2000 && point <= 0x200A);
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) { return encode(decode(bytes)); }

std::string string_from_c_chars(std::span<const char> field) {
  const auto end = std::ranges::find(field, '\0');
  // end is field.end() when there is no NUL, so the whole field is then decoded.
  return decode_utf8_lossy(std::string_view(field.data(), end - field.begin()));
}

std::string trim_unicode_space(std::string_view text) {
  const std::vector<char32_t> points = decode(text);
  auto first = std::ranges::find_if_not(points, is_unicode_space);
  // The reverse search stops at first, so text made only of spaces gives an empty span rather than
  // a crossed range.
  auto last = std::find_if_not(points.rbegin(), std::reverse_iterator(first), is_unicode_space);
  return encode(std::span(first, last.base()));
}

}  // namespace kestrane::camera
