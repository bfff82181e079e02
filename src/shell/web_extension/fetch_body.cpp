// A page's fetch of a byte-scheme body through shared memory: the shell hands
// over a sealed memfd, and the body is copied once, into an ArrayBuffer made by
// the page's own context (an ArrayBuffer over outside memory is refused by the
// engine). Any failure answers the page with nothing, and the page takes the
// scheme path.
#include "shell/web_extension/fetch_body.hpp"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <span>

#include "platform/sealed_memfd.hpp"
#include "shell/shared_memory/body_messages.hpp"
#include "shell/web_extension/page_function.hpp"

namespace kestrane {

namespace {

void answer(JSCValue* done, const char* view = nullptr, JSCValue* body = nullptr) {
  JSCValue* result =
      view ? jsc_value_function_call(done, G_TYPE_STRING, view, JSC_TYPE_VALUE, body, G_TYPE_NONE)
           : jsc_value_function_call(done, G_TYPE_NONE);
  if (result) g_object_unref(result);
  jsc_context_clear_exception(jsc_value_get_context(done));
}

// Fresh memory is faulted in page by page as the copy first writes it, which costs
// more than the copy itself; asking for the whole range in one call is cheaper.
// Where the kernel cannot, the copy faults the pages in as before.
void prefault(void* data, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + size) & ~(page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

// A fresh ArrayBuffer of the page's context holding the mapped bytes.
GObjectPtr<JSCValue> copy_into_page(JSCContext* context, std::span<const std::uint8_t> bytes) {
  GObjectPtr<JSCValue> constructor(jsc_context_get_value(context, "ArrayBuffer"));
  GObjectPtr<JSCValue> buffer(jsc_value_constructor_call(constructor.get(), G_TYPE_DOUBLE,
                                                  static_cast<double>(bytes.size()), G_TYPE_NONE));
  if (!buffer || !jsc_value_is_array_buffer(buffer.get())) {
    jsc_context_clear_exception(context);
    return nullptr;
  }
  gsize size = 0;
  void* data = jsc_value_array_buffer_get_data(buffer.get(), &size);
  if (size != bytes.size() || (size > 0 && !data)) return nullptr;
  if (size > 0) {
    prefault(data, size);
    std::memcpy(data, bytes.data(), size);
  }
  return buffer;
}

void answer_from_reply(JSCValue* done, WebKitUserMessage* reply) {
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kFetchBodyReplyType)) ||
      !fds || g_unix_fd_list_get_length(fds) != 1) {
    return answer(done);
  }
  const gchar* view = nullptr;
  g_variant_get(parameters, "(&s)", &view);
  UniqueFd fd(g_unix_fd_list_get(fds, 0, nullptr));
  if (fd.get() < 0 || !*view) return answer(done);
  auto mapping = SealedMapping::map(fd.get());
  if (!mapping) return answer(done);
  GObjectPtr<JSCValue> body = copy_into_page(jsc_value_get_context(done), mapping->bytes());
  if (!body) return answer(done);
  answer(done, view, body.get());
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  GObjectPtr<JSCValue> done(static_cast<JSCValue*>(data));
  GObjectPtr<WebKitUserMessage> reply(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr));
  if (!reply) return answer(done.get());
  answer_from_reply(done.get(), reply.get());
}

}  // namespace

void fetch_body(const char* address, JSCValue* done, gpointer data) {
  if (!jsc_value_is_function(done)) return;
  WebKitWebPage* page = static_cast<const PageFunction*>(data)->page();
  if (!page || !address) return answer(done);
  WebKitUserMessage* message =
      webkit_user_message_new(kFetchBodyMessage, g_variant_new(kFetchBodyRequestType, address));
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, g_object_ref(done));
}

}  // namespace kestrane
