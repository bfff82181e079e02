/*
 * Appends CSV rows to a file in the program's own folder under Documents. The page-facing command
 * reads filename, header and rows in that order. append_session_log then checks the name, finds
 * Documents through the lookup and creates the folder. It notes whether the file already exists,
 * opens it for appending and writes the header only when the file was new.
 */
#include "app/session_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "common/result.hpp"

namespace kestrane {

namespace {

// Only a bare file name ending in ".csv" may be written. A NUL would cut the name
// short at the system call and so write to a different file than the one checked.
bool refused(std::string_view name) {
  // For example "day1.csv" passes, while "a/b.csv", "x..csv", "log.CSV" and "" are all refused;
  // the suffix check is case-sensitive.
  return name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
         name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos ||
         !name.ends_with(".csv");
}

std::string system_text(int error) { return std::system_category().message(error); }

// New whenever the file cannot be looked at, not only when it is missing.
bool is_new(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) != 0;
}

class AppendFile {
 public:
  // O_APPEND puts every write at the end of the file, O_CLOEXEC keeps the descriptor out of child
  // processes, and the 0666 mode is narrowed by the process umask.
  explicit AppendFile(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666)),
        open_error_(fd_ < 0 ? errno : 0) {}
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool is_open() const { return fd_ >= 0; }
  int open_error() const { return open_error_; }

  Result<void> write_all(std::string_view bytes) {
    // Loops because write may accept only part of the buffer; a call interrupted by a signal is
    // retried rather than reported.
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(system_text(errno));
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

 private:
  int fd_;
  int open_error_;
};

std::string lines(bool with_header, const std::string& header,
                  const std::vector<std::string>& rows) {
  std::string text;
  // With header "a,b" and rows {"1,2"}, a new file gets "a,b\n1,2\n"; with no rows, an existing
  // file gets nothing written.
  if (with_header) text += header + '\n';
  for (const std::string& row : rows) text += row + '\n';
  return text;
}

}  // namespace

Result<std::string> append_session_log(const DocumentsLookup& documents,
                                       const std::string& filename, const std::string& header,
                                       const std::vector<std::string>& rows) {
  if (refused(filename)) return std::unexpected("Refusing to write to '" + filename + "'.");

  const auto documents_folder = documents();
  if (!documents_folder) {
    return std::unexpected("Could not locate your Documents folder: " + documents_folder.error());
  }

  const std::filesystem::path folder = *documents_folder / "Kestrane";
  std::error_code failed;
  // Succeeds when the folder already exists; only a real failure sets failed.
  std::filesystem::create_directories(folder, failed);
  if (failed) {
    return std::unexpected("Could not create " + folder.string() + ": " + failed.message());
  }

  const std::filesystem::path file = folder / filename;
  // Checked before opening, because opening with O_CREAT would make the file exist.
  const bool fresh = is_new(file);
  AppendFile log(file);
  if (!log.is_open()) {
    return std::unexpected("Could not open " + file.string() + ": " +
                           system_text(log.open_error()));
  }
  const std::string text = lines(fresh, header, rows);
  if (auto written = log.write_all(text); !written) return std::unexpected(written.error());
  return file.string();
}

Command append_session_log_command(DocumentsLookup documents) {
  return {"append_session_log", Runs::InPlace,
          [documents = std::move(documents)](ArgReader& args, AppState&) -> CommandResult {
            const auto filename = args.text("filename");
            const auto header = args.text("header");
            const auto rows = args.text_list("rows");
            if (!args.ok()) return args.failure();
            auto path = append_session_log(documents, *filename, *header, *rows);
            if (!path) return std::unexpected(std::move(path.error()));
            return Json(std::move(*path));
          }};
}

}  // namespace kestrane
