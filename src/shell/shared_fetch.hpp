#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace kestrane {

// What a page's fetch of a byte-scheme address shows of a handler's answer when the
// bytes travel through shared memory instead of the engine's scheme path, as JSON
// text: {"status": n, "statusText": text, "headers": [[name, value], ...]}.
//
// The page's origin differs from the byte schemes', so the fetch is cross-origin:
// the engine lets it through only when the answer allows any origin, and shows the
// page only the CORS-safelisted headers. Nothing is answered where this does not
// reproduce the engine to the letter (a refused answer, a status without a body or
// whose reason text is not pinned here, headers exposed on request, odd header
// text): the page then takes the scheme path, which says what the engine says.
std::optional<std::string> fetch_view(const SchemeResponse& response);

// The path a scheme handler is given for an address as a page's URL parser writes
// it ("scheme://host/path?query#fragment"): from the first "/" after the host up to
// the query or fragment, as written. Nothing for an address of another form.
std::optional<std::string> address_path(std::string_view address);

}  // namespace kestrane
