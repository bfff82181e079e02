/*
 * Tests how the documents folder is chosen. The first two tests pass an XDG value and a HOME value
 * straight to choose_documents_folder. The lookup fixture instead points HOME and XDG_CONFIG_HOME
 * at a fresh temporary folder and runs the real desktop lookup inside a death-test child. SetUp
 * saves both variables before changing them, and TearDown puts them back and deletes the folder,
 * so each test leaves the environment as it found it.
 */
#include "platform/documents.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace kestrane::platform {
namespace {

namespace fs = std::filesystem;

// An empty XDG value counts as absent, just like a null one. A trailing slash on HOME gives no
// doubled separator: "/home/op/" still yields "/home/op/Documents".
TEST(PlatformDocumentsFolder, PrefersTheDesktopsDocumentsFolderThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/op/Dokumente", "/home/op", "/srv/op/Dokumente"},
      {"/srv/op/Dokumente", nullptr, "/srv/op/Dokumente"},
      {nullptr, "/home/op", "/home/op/Documents"},
      {"", "/home/op", "/home/op/Documents"},
      {nullptr, "/home/op/", "/home/op/Documents"},
  };
  for (const Case& c : cases) {
    const auto found = choose_documents_folder(c.xdg, c.home);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->string(), c.expected);
  }
}

TEST(PlatformDocumentsFolder, FailsWithAReasonWhenNeitherIsKnown) {
  // A null HOME and an empty HOME both count as unknown, and the failure must carry a non-empty
  // reason.
  for (const char* home : {static_cast<const char*>(nullptr), ""}) {
    const auto found = choose_documents_folder(nullptr, home);
    ASSERT_FALSE(found);
    EXPECT_FALSE(found.error().empty());
  }
}

// GLib reads the desktop's folders once per process, so each real lookup runs in a
// process of its own: the death-test child re-runs this test from its start with the
// environment set below and nothing read yet.
class PlatformDocumentsLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string pattern = (fs::temp_directory_path() / "kestrane-docs-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why the pattern is a mutable string passed
    // through data().
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "config");
    // Saved before the setenv calls below, so an unset variable is remembered as nullopt and not
    // as an empty string.
    saved_home = read_env("HOME");
    saved_config = read_env("XDG_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("HOME", root.c_str(), 1);
  }
  void TearDown() override {
    remove();
    restore("HOME", saved_home);
    restore("XDG_CONFIG_HOME", saved_config);
  }

  static std::optional<std::string> read_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  // An unset variable is removed again rather than set to empty, since an empty HOME means
  // something different to the lookup.
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  void remove() const {
    std::error_code ignored;
    // Uses the error_code overload so a failed or repeated removal never throws during TearDown.
    fs::remove_all(root, ignored);
  }

  // Runs in the child, choosing as the program does: leaves its own temporary folder
  // behind it tidy.
  [[noreturn]] void expect_lookup(const std::string& expected) const {
    // Combines the desktop's configured folder with HOME in the same way the program does.
    const auto found = choose_documents_folder(desktop_documents_folder(), std::getenv("HOME"));
    const std::string got = found ? found->string() : "error: " + found.error();
    remove();
    if (got != expected) std::cerr << "expected " << expected << ", got " << got;
    // _Exit ends the child without running destructors or TearDown. EXPECT_EXIT sees only the
    // code: 0 on a match, otherwise 1 with the mismatch printed on stderr.
    std::_Exit(got == expected ? 0 : 1);
  }

  fs::path root;
  std::optional<std::string> saved_home;
  std::optional<std::string> saved_config;
};

TEST_F(PlatformDocumentsLookup, ReadsTheConfiguredDocumentsFolder) {
  // $HOME in the file resolves to the fixture's root, so the expected folder is root/"Eigene
  // Dateien".
  std::ofstream(root / "config" / "user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Eigene Dateien\"\n";
  EXPECT_EXIT(expect_lookup((root / "Eigene Dateien").string()), ::testing::ExitedWithCode(0), "");
}

TEST_F(PlatformDocumentsLookup, FallsBackToDocumentsInHome) {
  // No user-dirs.dirs is written here, so the lookup falls back to root/"Documents".
  EXPECT_EXIT(expect_lookup((root / "Documents").string()), ::testing::ExitedWithCode(0), "");
}

TEST_F(PlatformDocumentsLookup, FailsWithoutHomeOrConfiguredFolder) {
  ::unsetenv("HOME");
  // The child exits with 0 here too, because a failure is reported as the text "error: " plus the
  // reason and compared like any other result.
  EXPECT_EXIT(expect_lookup("error: no XDG documents folder is configured and HOME is not set"),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrane::platform
