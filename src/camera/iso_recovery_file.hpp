#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "camera/camera_folders.hpp"

namespace kestrane::camera {

// The live-view ISO recovery file: two lines, the body's model and the
// operator's ISO code, kept while live view runs the body on a raised ISO so
// that the next Connect to the same model can put the ISO back after a crash.
// Without a Documents folder there is no file: writing and deleting do nothing
// and reading finds nothing. Errors are never reported.

std::optional<std::filesystem::path> iso_recovery_path(const CameraFolders& folders);
void write_iso_recovery_file(const CameraFolders& folders, std::string_view model,
                             std::uint32_t iso);
std::optional<std::uint32_t> read_iso_recovery_file(const CameraFolders& folders,
                                                    std::string_view model);
void delete_iso_recovery_file(const CameraFolders& folders);

// The ISO code the file's text records for `model`: line 1 equal to the model
// byte for byte, line 2 an unsigned decimal (an optional "+", white space
// around it allowed). A carriage return ending a line is dropped.
std::optional<std::uint32_t> parse_iso_recovery(std::string_view text, std::string_view model);

}  // namespace kestrane::camera
