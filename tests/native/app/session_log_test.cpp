/*
 * Exercises append_session_log, which writes CSV text into a "Kestrane" folder under whatever
 * Documents folder the lookup callback returns, and exercises its command wrapper. Each test gets
 * a fresh temporary directory with a "My Documents" subfolder whose name holds a space; the
 * fixture's lookup points there, and tests may swap it. The helper must check the file name before
 * touching the disk and create the folder as needed. It writes the header only when the file does
 * not yet exist, and it reports failures as text that reaches the page unchanged.
 */
#include "app/session_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "common/result.hpp"

namespace kestrane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Owns a unique directory that mkdtemp makes from the XXXXXX template, and removes it with
// everything inside on destruction; the error_code overload keeps a failed removal from throwing
// inside a destructor.
struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kestrane-log-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Reads the whole file in binary mode so CR bytes and a missing final newline show up exactly.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class SessionLogTest : public ::testing::Test {
 protected:
  Result<std::string> append(const std::string& filename, const std::string& header,
                             const std::vector<std::string>& rows) {
    return append_session_log(lookup, filename, header, rows);
  }

  fs::path log_file(const std::string& name) const { return folder() / name; }
  fs::path folder() const { return documents() / "Kestrane"; }
  fs::path documents() const { return temp.path / "My Documents"; }

  TempDir temp;
  // Captures this, so it always resolves to the current fixture's temporary folder.
  DocumentsLookup lookup = [this] { return documents(); };
  const std::string today = "session-2024-05-01.csv";
};

TEST_F(SessionLogTest, RefusesUnsafeOrForeignNamesWithoutTouchingTheDisk) {
  // Path separators of either kind, any "..", an extension other than lowercase ".csv", and an
  // embedded NUL are all refused with the name echoed back; the last entry is nine bytes long so
  // the NUL is kept.
  const std::vector<std::string> refused{
      "",
      "a/b.csv",
      "/etc/passwd.csv",
      R"(a\b.csv)",
      "..csv",
      "session..csv",
      "a..b.csv",
      "session.CSV",
      "session.Csv",
      "session.txt",
      "session.csv.bak",
      "session-2024-05-01",
      std::string("evil\0.csv", 9),
  };
  for (const std::string& name : refused) {
    const auto result = append(name, "h", {"r"});
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), "Refusing to write to '" + name + "'.");
  }
  // Refusal comes before anything is created, so not even the Documents folder exists afterwards.
  EXPECT_FALSE(fs::exists(documents()));
}

TEST_F(SessionLogTest, AcceptsBareCsvNames) {
  // A bare ".csv", extra single dots, spaces, non-ASCII letters and a leading dash are all
  // allowed.
  for (const std::string name : {"session-2024-05-01.csv", ".csv", "a.b.c.csv", "with space.csv",
                                 "séance.csv", "-leading-dash.csv"}) {
    const auto result = append(name, "h", {"r"});
    ASSERT_TRUE(result) << name << ": " << result.error();
    EXPECT_EQ(contents(log_file(name)), "h\nr\n") << name;
  }
}

TEST_F(SessionLogTest, FirstCallWritesHeaderAndRowsLaterCallsAppendOnlyRows) {
  const auto first = append(today, "time,kelvin", {"10:00,5200", "10:01,5150"});
  ASSERT_TRUE(first) << first.error();
  // The reply is the full path, built by joining the lookup's folder, "Kestrane" and the file name
  // with "/".
  EXPECT_EQ(*first, temp.path.string() + "/My Documents/Kestrane/" + today);
  EXPECT_EQ(contents(log_file(today)), "time,kelvin\n10:00,5200\n10:01,5150\n");

  // The header argument of a later call is ignored because the file already exists.
  const auto second = append(today, "time,kelvin", {"10:05,5100"});
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(contents(log_file(today)), "time,kelvin\n10:00,5200\n10:01,5150\n10:05,5100\n");
}

TEST_F(SessionLogTest, EmptyRowsWriteTheHeaderToANewFileAndNothingToAnExistingOne) {
  // With no rows, only a new file gets the header; the second call still succeeds and answers the
  // path.
  ASSERT_TRUE(append(today, "h", {}));
  EXPECT_EQ(contents(log_file(today)), "h\n");
  const auto again = append(today, "h", {});
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, log_file(today).string());
  EXPECT_EQ(contents(log_file(today)), "h\n");
}

TEST_F(SessionLogTest, EmptyHeaderOnANewFileWritesAnEmptyLine) {
  ASSERT_TRUE(append(today, "", {"r"}));
  EXPECT_EQ(contents(log_file(today)), "\nr\n");
}

TEST_F(SessionLogTest, RowsAreWrittenAsReceived) {
  ASSERT_TRUE(append(today, "h", {"\"a\nb\",1", "", "x\r", "ünïcode,\"q\"\"uote\""}));
  // Each row gets one "\n" appended and nothing else: no quoting, no escaping, and embedded
  // newlines or a trailing CR pass through.
  EXPECT_EQ(contents(log_file(today)), "h\n\"a\nb\",1\n\nx\r\nünïcode,\"q\"\"uote\"\n");
}

TEST_F(SessionLogTest, AnExistingFileGetsNoHeaderAndIsNeverTruncated) {
  fs::create_directories(folder());
  std::ofstream(log_file(today), std::ios::binary) << "made by hand\nno newline";
  ASSERT_TRUE(append(today, "h", {"r"}));
  // Appending starts right after the last byte, so a file without a final newline runs straight
  // into the first row.
  EXPECT_EQ(contents(log_file(today)), "made by hand\nno newliner\n");
}

// Whether to write the header is decided on each call from what is on disk, not remembered from an
// earlier call, and a missing folder is created again.
TEST_F(SessionLogTest, AFileOrFolderRemovedBetweenCallsIsMadeAgainWithItsHeader) {
  ASSERT_TRUE(append(today, "h", {"1"}));
  fs::remove(log_file(today));
  ASSERT_TRUE(append(today, "h", {"2"}));
  EXPECT_EQ(contents(log_file(today)), "h\n2\n");

  fs::remove_all(documents());
  ASSERT_TRUE(append(today, "h", {"3"}));
  EXPECT_EQ(contents(log_file(today)), "h\n3\n");
}

TEST_F(SessionLogTest, AFolderInPlaceOfTheFileCannotBeOpened) {
  fs::create_directories(log_file(today));
  const auto result = append(today, "h", {"r"});
  ASSERT_FALSE(result);
  // The failing path and the system's error text follow "Could not open".
  EXPECT_EQ(result.error(), "Could not open " + log_file(today).string() + ": Is a directory");
}

TEST_F(SessionLogTest, AFileInPlaceOfTheFolderCannotBeCreated) {
  fs::create_directories(documents());
  std::ofstream(folder()) << "not a folder";
  const auto result = append(today, "h", {"r"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Could not create " + folder().string() + ": Not a directory");
  // The blocking file is left as it was.
  EXPECT_EQ(contents(folder()), "not a folder");
}

TEST_F(SessionLogTest, NoDocumentsFolderCarriesTheLookupsReason) {
  lookup = [] { return std::unexpected(std::string("HOME is not set")); };
  const auto result = append(today, "h", {"r"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Could not locate your Documents folder: HOME is not set");
}

TEST_F(SessionLogTest, AFailedWriteAnswersTheSystemTextAlone) {
  // Writes to /dev/full fail with ENOSPC, so a symlink to it lets the open succeed and makes the
  // write fail.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  fs::create_directories(folder());
  fs::create_symlink("/dev/full", log_file(today));
  const auto failed = append(today, "h", {"r"});
  ASSERT_FALSE(failed);
  // Unlike open and create failures, a write failure carries no prefix and no path.
  EXPECT_EQ(failed.error(), "No space left on device");
  // With nothing to write, nothing can fail.
  EXPECT_TRUE(append(today, "h", {}));
}

class SessionLogCommandTest : public SessionLogTest {
 protected:
  // Builds the command from the current lookup on each call, so a lookup replaced inside a test
  // takes effect.
  CommandResult call(const Json& args) {
    const Command command = append_session_log_command(lookup);
    ArgReader reader(command.name, args);
    return command.run(reader, state);
  }

  AppState state;
};

TEST_F(SessionLogCommandTest, RunsInPlaceAndAnswersThePathAsText) {
  const Command command = append_session_log_command(lookup);
  EXPECT_EQ(command.name, "append_session_log");
  EXPECT_EQ(command.runs, Runs::InPlace);
  const CommandResult result =
      call(Json{{"filename", today}, {"header", "h"}, {"rows", {"a", "b"}}});
  ASSERT_TRUE(result) << result.error();
  // The path comes back as a JSON string.
  EXPECT_EQ(result->dump(), Json(log_file(today).string()).dump());
  EXPECT_EQ(contents(log_file(today)), "h\na\nb\n");
}

TEST_F(SessionLogCommandTest, BadArgumentsAreRejectedBeforeAnythingIsWritten) {
  // Each case lacks a key, has a non-string row, or gives rows as a string instead of an array;
  // the error must name the key in backticks.
  const std::vector<std::pair<Json, std::string>> cases{
      {Json{{"header", "h"}, {"rows", Json::array()}}, "`filename`"},
      {Json{{"filename", today}, {"rows", Json::array()}}, "`header`"},
      {Json{{"filename", today}, {"header", "h"}}, "`rows`"},
      {Json{{"filename", today}, {"header", "h"}, {"rows", {"a", 1}}}, "`rows`"},
      {Json{{"filename", today}, {"header", "h"}, {"rows", "a"}}, "`rows`"},
  };
  for (const auto& [args, key] : cases) {
    const CommandResult result = call(args);
    ASSERT_FALSE(result) << args.dump();
    EXPECT_THAT(result.error(), HasSubstr(key)) << args.dump();
  }
  EXPECT_FALSE(fs::exists(documents()));
}

TEST_F(SessionLogCommandTest, FailureTextsReachThePageUnchanged) {
  const CommandResult result = call(Json{{"filename", "x.CSV"}, {"header", "h"}, {"rows", {"a"}}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Refusing to write to 'x.CSV'.");
}

}  // namespace
}  // namespace kestrane
