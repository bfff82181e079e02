#pragma once

#include <webkit2/webkit2.h>

#include "shell/shell.hpp"

namespace kestrane::gtk {

// Answers a custom-scheme request with the response's status, headers and body.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

SchemeResponse not_found_response();

}  // namespace kestrane::gtk
