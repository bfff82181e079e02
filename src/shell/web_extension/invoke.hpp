#pragma once

#include <webkit2/webkit-web-extension.h>

namespace kestrane {

// The page's invoke function: sends `message` to the shell and calls
// done(envelope) with its reply, or done(null, failure) when none comes.
void invoke(const char* message, JSCValue* done, gpointer page_function);

}  // namespace kestrane
