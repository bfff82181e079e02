/* A bare WebKitGTK window whose page calls a script-message handler with reply
 * in a loop, CALLS times with IN_FLIGHT at once, and which answers each call with
 * a string made in one of two JavaScriptCore contexts:
 *   message  the message's own context, the engine's usual way: the floor of a
 *            round trip through the engine's script messages;
 *   own      a context of the program's own, made with jsc_context_new(): after
 *            some 10^5 calls the engine's allocator panics ("deallocation did
 *            fail … Alloc bit not set"), which is why the program's commands no
 *            longer travel this way.
 * WHEN is "now" (inside the handler) or "idle" (from an idle callback, as a
 * reply from another thread arrives). Prints the count and the resident memory
 * every 100,000 calls and exits 0 once all are answered.
 * Usage: bare-script-reply message|own now|idle IN_FLIGHT CALLS */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kReply[] = "{\"ok\":{\"os\":\"linux\",\"windowEffect\":false,\"nativeMenu\":false}}";

static gboolean own_context, from_idle;
static long calls, answered;
static JSCContext *own;
static gint64 started;

typedef struct {
  WebKitScriptMessageReply *reply;
  JSCContext *context;
} Pending;

static long resident_kb(void) {
  long size = 0, resident = 0;
  FILE *statm = fopen("/proc/self/statm", "r");
  if (statm) {
    if (fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

static void answer(WebKitScriptMessageReply *reply, JSCContext *context) {
  JSCValue *value = jsc_value_new_string(context, kReply);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  answered += 1;
  if (answered % 100000 == 0 || answered == calls) {
    double seconds = (double)(g_get_monotonic_time() - started) / G_USEC_PER_SEC;
    printf("%ld calls in %.1f s (%.0f calls/s), resident %ld kB\n", answered, seconds,
           (double)answered / seconds, resident_kb());
    fflush(stdout);
  }
  if (answered == calls) exit(0);
}

static gboolean answer_later(gpointer data) {
  Pending *pending = data;
  answer(pending->reply, pending->context);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  g_free(pending);
  return G_SOURCE_REMOVE;
}

static gboolean on_message(WebKitUserContentManager *manager, JSCValue *message,
                           WebKitScriptMessageReply *reply, gpointer unused) {
  (void)manager;
  (void)unused;
  g_free(jsc_value_to_string(message));
  /* Made at the first call: a context made before the page loads stops every
   * message from reaching the handler at all. */
  if (own_context && !own) own = jsc_context_new();
  JSCContext *context = own_context ? own : jsc_value_get_context(message);
  if (!from_idle) {
    answer(reply, context);
    return TRUE;
  }
  Pending *pending = g_new(Pending, 1);
  pending->reply = webkit_script_message_reply_ref(reply);
  pending->context = g_object_ref(context);
  g_idle_add(answer_later, pending);
  return TRUE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 5) {
    fprintf(stderr, "usage: %s message|own now|idle IN_FLIGHT CALLS\n", argv[0]);
    return 2;
  }
  own_context = strcmp(argv[1], "own") == 0;
  from_idle = strcmp(argv[2], "idle") == 0;
  calls = atol(argv[4]);
  char *page = g_strdup_printf(
      "<!doctype html><script>"
      "const handler = window.webkit.messageHandlers.invoke;"
      "const worker = async () => { for (;;) await handler.postMessage("
      "'{\"name\":\"platform_info\",\"args\":{}}'); };"
      "for (let i = 0; i < %d; i++) worker();"
      "</script>",
      atoi(argv[3]));

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke", NULL);
  g_signal_connect(content, "script-message-with-reply-received::invoke", G_CALLBACK(on_message),
                   NULL);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget *view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL));
  gtk_container_add(GTK_CONTAINER(window), view);
  started = g_get_monotonic_time();
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
  g_free(page);
  gtk_widget_show_all(window);
  gtk_main();
  return 1;
}
