#pragma once

#include <webkit2/webkit-web-extension.h>

namespace kestrane {

// The page's function that fetches a byte-scheme body through shared memory:
// calls done(view, body), or done() when the page must take the scheme path.
void fetch_body(const char* address, JSCValue* done, gpointer page_function);

}  // namespace kestrane
