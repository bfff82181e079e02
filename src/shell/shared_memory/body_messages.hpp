#pragma once

// How a page's fetch of a byte scheme travels through shared memory: the page API
// calls a function the shell's web-process extension puts on the page, the
// extension asks the shell with a user message, and the shell answers with the
// body in a sealed memfd.
namespace kestrane {

// On the page: kFetchBodyFunction(address, done) calls done(view, body) with the
// JSON text of `fetch_view` and an ArrayBuffer, or done() when the page must take
// the scheme path.
inline constexpr const char* kFetchBodyFunction = "__kestraneFetchBody";

// Extension to shell: parameters "(s)", the address as the page resolved it,
// fragment included. The reply's parameters are "(s)": the fetch view, with the
// body's memfd as the one file descriptor; or an empty text and no descriptor.
inline constexpr const char* kFetchBodyMessage = "kestrane-fetch-body";
inline constexpr const char* kFetchBodyRequestType = "(s)";
inline constexpr const char* kFetchBodyReplyType = "(s)";

}  // namespace kestrane
