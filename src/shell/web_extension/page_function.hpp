#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>

#include "common/glib_ptr.hpp"

namespace kestrane {

// One per web process, living as long as it does.
struct Extension {
  WebKitWebExtension* extension = nullptr;
  std::string page_prefix;  // "kestrane://"
  bool shared_bodies = false;
};

// What a page's function knows: its page, looked up again at each call, since the
// page may be gone by then.
struct PageFunction {
  Extension* extension;
  guint64 page_id;

  WebKitWebPage* page() const {
    return webkit_web_extension_get_page(extension->extension, page_id);
  }
};

// A page's function taking a text and a callback:
// void callback(const char* text, JSCValue* done, gpointer PageFunction*).
using TextAndCallback = void (*)(const char*, JSCValue*, gpointer);

// Puts `callback` on the page's global object under `name`.
void define_page_function(JSCContext* context, const char* name, TextAndCallback callback,
                          PageFunction function);

}  // namespace kestrane
