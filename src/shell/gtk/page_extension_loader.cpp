#include "shell/gtk/page_extension_loader.hpp"

#include <filesystem>

#include "shell/page_extension.hpp"

namespace kestrane::gtk {

bool load_page_extension(WebKitWebContext* context, const std::string& page_scheme,
                         bool shared_bodies) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return false;
  const auto folder = executable.parent_path() / kExtensionFolder;
  if (!std::filesystem::is_regular_file(folder / kExtensionFile, error)) return false;
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(kExtensionDataType, page_scheme.c_str(), shared_bodies));
  return true;
}

}  // namespace kestrane::gtk
