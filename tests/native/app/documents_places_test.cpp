/*
 * Checks that the session log, a saved photo and the ISO recovery file all land in one Kestrane
 * folder. documents_places picks that folder from the desktop's documents folder, or from HOME
 * when the desktop names none. Each case builds places from optional paths, writes all three
 * files, and compares the folder each file reached, or the failure text it met.
 */
#include "app/documents_places.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "camera/capture_saving.hpp"
#include "camera/iso_recovery_file.hpp"
#include "support/temp_folder.hpp"

namespace kestrane {
namespace {

namespace fs = std::filesystem;

// Where each of the three files went, or the failure text it met.
struct Landed {
  std::string log;
  std::string photo;
  std::string recovery;
};

// Reduces each write to a folder. The log gives its parent. The photo gives its grandparent, since
// save_capture stores it one folder deeper. The recovery file gives its parent, or "none" when
// there is no path or no file.
Landed write_all_three(const DocumentsPlaces& places) {
  Landed landed;
  const auto log = append_session_log(places.session_log, "session-2024-05-01.csv", "h", {"r"});
  landed.log = log ? fs::path(*log).parent_path().string() : log.error();
  const auto photo = camera::save_capture(places.camera, {std::byte{1}}, "IMG_0001.JPG");
  landed.photo = photo ? fs::path(*photo).parent_path().parent_path().string() : photo.error();
  // The result is not used. Only whether a file exists at iso_recovery_path is checked.
  camera::write_iso_recovery_file(places.camera, "Canon EOS", 72);
  const auto recovery = camera::iso_recovery_path(places.camera);
  landed.recovery = recovery && fs::exists(*recovery) ? recovery->parent_path().string() : "none";
  return landed;
}

TEST(DocumentsPlaces, TheLogThePhotosAndTheRecoveryFileShareOneFolder) {
  const testing::TempFolder root;
  const fs::path desktop = root.path / "Eigene Dateien";
  const fs::path home = root.path / "home";
  struct Case {
    const char* name;
    std::optional<fs::path> desktop_documents;
    std::optional<fs::path> home;
    Landed expected;
  };
  const std::string in_desktop = (desktop / "Kestrane").string();
  const std::string in_home = (home / "Documents" / "Kestrane").string();
  const Case cases[] = {
      {"the desktop names its own folder", desktop, home, {in_desktop, in_desktop, in_desktop}},
      {"the desktop names one, HOME unset",
       desktop,
       std::nullopt,
       {in_desktop, in_desktop, in_desktop}},
      {"the desktop names none", std::nullopt, home, {in_home, in_home, in_home}},
      {"neither, HOME unset",
       std::nullopt,
       std::nullopt,
       {"Could not locate your Documents folder: no XDG documents folder is configured and HOME "
        "is not set",
        "Could not locate your Documents folder.", "none"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Named strings keep the c_str() pointers valid for the call. A nullopt becomes a null
    // pointer, not an empty string.
    const std::string desktop_text = c.desktop_documents.value_or("").string();
    const std::string home_text = c.home.value_or("").string();
    const DocumentsPlaces places = documents_places(
        c.desktop_documents ? desktop_text.c_str() : nullptr, c.home ? home_text.c_str() : nullptr);
    const Landed landed = write_all_three(places);
    EXPECT_EQ(landed.log, c.expected.log);
    EXPECT_EQ(landed.photo, c.expected.photo);
    EXPECT_EQ(landed.recovery, c.expected.recovery);
    if (c.desktop_documents) {
      // When the desktop names a folder, nothing may be created under HOME.
      EXPECT_FALSE(fs::exists(home / "Documents")) << "no stray folder";
    }
    // Both trees are removed after each case, so the next case starts with none of them.
    fs::remove_all(desktop);
    fs::remove_all(home);
  }
}

}  // namespace
}  // namespace kestrane
