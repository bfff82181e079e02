/* The floor for the start-up bench: a bare WebKitGTK window that loads a tiny
 * page from a custom scheme, driven by WebDriver the same way as the program. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

/* serve sends this without its terminating NUL. */
static const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
    "<body><p>Bare WebKitGTK window</p></body></html>";

/* Global so that on_create_web_view can hand this same view to a WebDriver session. */
static GtkWidget *view;

/* Every path gets the same page. The NULL destroy function leaves kPage alone, since it lives as
   long as the program. */
static void serve(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  GInputStream *stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, NULL);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

/* Returns the existing view instead of making a new one, so the session drives the window that
   main built. */
static WebKitWebView *on_create_web_view(WebKitAutomationSession *session, gpointer unused) {
  (void)session;
  (void)unused;
  return WEBKIT_WEB_VIEW(view);
}

/* Runs when a WebDriver session starts. It names the application and answers the session's request
   for a view. */
static void on_automation_started(WebKitWebContext *context, WebKitAutomationSession *session,
                                  gpointer unused) {
  (void)context;
  (void)unused;
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), NULL);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
  /* Together with the view's is-controlled-by-automation property, this lets a session attach to
     this context and view. */
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1040, 760);
  view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                 "is-controlled-by-automation", TRUE, NULL));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  /* Closing the view destroys the window, which quits the main loop, and main then returns 0. */
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
