#pragma once

// The shell's web-process extension (src/shell/web_extension), which every page of
// the program needs: its commands travel through it.
namespace kestrane {

// The extension's start-up data, "(sb)": the scheme of the program's own pages, the
// only pages it serves, and whether the shell serves byte-scheme bodies through
// shared memory.
inline constexpr const char* kExtensionDataType = "(sb)";

// Where the extension is built and installed, beside the executable.
inline constexpr const char* kExtensionFolder = "web-extensions";
inline constexpr const char* kExtensionFile = "kestrane-pages.so";

}  // namespace kestrane
