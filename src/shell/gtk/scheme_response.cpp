/*
 * Turns a SchemeResponse into a WebKit URI-scheme response. The body moves into a heap vector that
 * backs a GBytes without a copy, and the status and headers are set before the request is
 * finished.
 */
#include "shell/gtk/scheme_response.hpp"

#include <memory>
#include <vector>

#include "common/glib_ptr.hpp"

namespace kestrane::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response) {
  using Body = std::vector<std::uint8_t>;
  auto body = std::make_unique<Body>(std::move(response.body));
  const std::uint8_t* data = body->data();
  const std::size_t size = body->size();
  // The free func owns the vector, so the bytes stay valid for as long as anything holds the
  // GBytes.
  GBytes* bytes = g_bytes_new_with_free_func(
      data, size, [](gpointer owner) { std::unique_ptr<Body>(static_cast<Body*>(owner)); },
      body.release());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  // The stream keeps its own reference, so dropping this one leaves the body alive.
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    // A Content-Type header, matched without regard to case, also sets the response's content
    // type, and it is still appended as a header.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// A plain-text 404 whose body is the nine bytes of its own text.
SchemeResponse not_found_response() {
  return {404, {{"Content-Type", "text/plain"}}, {'N', 'o', 't', ' ', 'f', 'o', 'u', 'n', 'd'}};
}

}  // namespace kestrane::gtk
