#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kestrane::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends.
struct TempFolder {
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrane-test-XXXXXX").string();
    if (const char* made = ::mkdtemp(pattern.data())) path = made;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;
};

}  // namespace kestrane::testing
