#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "common/result.hpp"

namespace kestrane {

using DocumentsLookup = std::function<Result<std::filesystem::path>()>;

// Appends `rows` to the day's log in the Kestrane folder of Documents, writing
// `header` first only when the file is new. Answers the file's full path, or the
// failure text the page shows. Nothing is kept between calls.
Result<std::string> append_session_log(const DocumentsLookup& documents,
                                       const std::string& filename, const std::string& header,
                                       const std::vector<std::string>& rows);

// `append_session_log`, in place.
Command append_session_log_command(DocumentsLookup documents);

}  // namespace kestrane
