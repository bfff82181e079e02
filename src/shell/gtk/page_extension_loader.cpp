/*
 * Locates the web-process extension folder next to the running executable and hands that folder,
 * with its start-up data, to a WebKit context.
 */
#include "shell/gtk/page_extension_loader.hpp"

#include "shell/page_extension.hpp"

namespace kestrane::gtk {

Result<std::filesystem::path> find_page_extension() {
  std::error_code error;
  // /proc/self/exe is the Linux link to the running binary, so the search follows the real file
  // and not the directory it was launched from.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("cannot find the program's own file: " + error.message());
  const auto folder = executable.parent_path() / kExtensionFolder;
  if (!std::filesystem::is_regular_file(folder / kExtensionFile, error)) {
    return std::unexpected("the page extension is missing: " + (folder / kExtensionFile).string());
  }
  return folder;
}

void load_page_extension(WebKitWebContext* context, const std::filesystem::path& folder,
                         const std::string& page_scheme, bool shared_bodies) {
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  // The extension receives the page scheme and the shared-bodies flag packed as
  // kExtensionDataType.
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(kExtensionDataType, page_scheme.c_str(), shared_bodies));
}

}  // namespace kestrane::gtk
