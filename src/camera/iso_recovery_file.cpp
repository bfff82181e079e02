/*
 * Keeps the live-view ISO recovery file in the Kestrane folder. Writing truncates the file to the
 * model and ISO lines, reading takes in all its bytes and hands the text to the parser, and
 * deleting removes it. Each of the three does nothing when there is no folder. Parsing rejects
 * text that is not valid UTF-8, matches the first line against the model and reads the second line
 * as a plain unsigned decimal.
 */
#include "camera/iso_recovery_file.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "camera/text.hpp"

namespace kestrane::camera {

namespace {

// The next line of `text` from `at`, without its line feed or a carriage
// return ending it; absent past the end.
std::optional<std::string_view> next_line(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return std::nullopt;
  // find gives npos when no line feed follows, so min clamps the line to the end of the text and
  // at moves past the end, ending the next call.
  const std::size_t end = std::min(text.find('\n', at), text.size());
  std::string_view line = text.substr(at, end - at);
  at = end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::optional<std::uint32_t> parse_unsigned(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // from_chars takes no sign, so one leading "+" is stripped first; this check then rejects "-", a
  // second "+" or an empty field.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Trailing characters, or a value beyond 32 bits, give nothing: "400x" and "4294967296" both
  // fail.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The text counts as valid exactly when lossy decoding leaves it unchanged.
bool is_valid_utf8(std::string_view text) { return decode_utf8_lossy(text) == text; }

}  // namespace

std::optional<std::filesystem::path> iso_recovery_path(const CameraFolders& folders) {
  const auto folder = kestrane_folder(folders);
  if (!folder) return std::nullopt;
  return *folder / ".live-view-iso";
}

void write_iso_recovery_file(const CameraFolders& folders, std::string_view model,
                             std::uint32_t iso) {
  const auto path = iso_recovery_path(folders);
  if (!path) return;
  std::error_code ignored;
  std::filesystem::create_directories(path->parent_path(), ignored);
  std::ofstream file(*path, std::ios::binary | std::ios::trunc);
  file << model << '\n' << iso << '\n';
}

std::optional<std::uint32_t> read_iso_recovery_file(const CameraFolders& folders,
                                                    std::string_view model) {
  const auto path = iso_recovery_path(folders);
  if (!path) return std::nullopt;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return std::nullopt;
  return parse_iso_recovery(text, model);
}

void delete_iso_recovery_file(const CameraFolders& folders) {
  const auto path = iso_recovery_path(folders);
  if (!path) return;
  std::error_code ignored;
  std::filesystem::remove(*path, ignored);
}

std::optional<std::uint32_t> parse_iso_recovery(std::string_view text, std::string_view model) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::size_t at = 0;
  const auto first = next_line(text, at);
  if (!first || *first != model) return std::nullopt;
  const auto second = next_line(text, at);
  if (!second) return std::nullopt;
  return parse_unsigned(trim_unicode_space(*second));
}

}  // namespace kestrane::camera
