// Floors for handing a body to a page, measured in one run: a memcpy of the same
// bytes (into memory already touched, and into fresh memory as a new ArrayBuffer
// gets), and a bare WebKitGTK window whose page fetches the bytes from a custom
// scheme answered at once from one GBytes. Arguments: SIZE:RUNS pairs; prints one
// JSON line per size.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One SIZE:RUNS argument: the body size in bytes and how many timed fetches to make of it. main
// refuses runs below 1.
struct Case {
  std::size_t size;
  int runs;
};

// Shared by every callback. `next` indexes the case being measured and advances by one after each
// printed line. Once it equals cases.size(), the main loop quits.
struct Bench {
  std::vector<Case> cases;
  std::size_t next = 0;
  WebKitWebView* view = nullptr;
};

constexpr char kPage[] = "<!doctype html><title>bare</title>";

// Median and mean of `runs` fetches of `url`, each to the bytes in an ArrayBuffer.
constexpr char kMeasure[] = R"JS(
  await (await fetch(url)).arrayBuffer();
  const times = [];
  const start = performance.now();
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    const body = await (await fetch(url)).arrayBuffer();
    times.push(performance.now() - start);
    if (body.byteLength !== size) throw new Error(`got ${body.byteLength} bytes`);
  }
  const mean = (performance.now() - start) / runs;
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], mean };
)JS";

// Takes the values by copy so that sorting leaves the caller's vector alone. For an even count it
// returns the upper middle value, e.g. 4 values give index 2. The vector must not be empty, and
// memcpy_floor always passes at least 5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Keeps the copy from being optimised away.
volatile std::uint8_t sink;

// Returns {warm median, fresh median}. It always makes at least 5 iterations, e.g. runs 1 still
// gives 5 samples of each.
std::pair<double, double> memcpy_floor(std::size_t size, int runs) {
  std::vector<std::uint8_t> source(size, 0x5A);
  std::vector<std::uint8_t> warm(size, 0);
  std::vector<double> warm_times, fresh_times;
  for (int i = 0; i < std::max(runs, 5); ++i) {
    auto start = std::chrono::steady_clock::now();
    std::memcpy(warm.data(), source.data(), size);
    warm_times.push_back(ms_since(start));
    sink = warm[size / 2];
    start = std::chrono::steady_clock::now();
    // `fresh` is freed at the end of each iteration, after its timing has stopped, so only the
    // allocation and the copy are measured, not the free.
    std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[size]);
    std::memcpy(fresh.get(), source.data(), size);
    fresh_times.push_back(ms_since(start));
    sink = fresh[size / 2];
  }
  return {median(warm_times), median(fresh_times)};
}

// Keeps one GBytes per distinct size for the rest of the process. After kMeasure's untimed first
// fetch, each request of that size gets the same filled buffer, and no allocation or fill happens
// inside the timed loop.
GBytes* body_of(std::size_t size) {
  static std::vector<std::pair<std::size_t, GBytes*>> bodies;
  for (auto& [known, bytes] : bodies) {
    if (known == size) return bytes;
  }
  auto* data = static_cast<std::uint8_t*>(g_malloc(size));
  std::memset(data, 0x5A, size);
  bodies.emplace_back(size, g_bytes_new_take(data, size));
  return bodies.back().second;
}

// The cross-origin header is needed because the page lives on benchpage while the bytes come from
// benchbytes. The content length is taken from the GBytes itself.
void answer(WebKitURISchemeRequest* request, GBytes* bytes, const char* type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Declared ahead because on_measured and run_next call each other.
void run_next(Bench* bench);

void on_measured(GObject* view, GAsyncResult* result, gpointer data) {
  auto* bench = static_cast<Bench*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // Copied before `next` is advanced below.
  const Case c = bench->cases[bench->next];
  if (!value) {
    std::fprintf(stderr, "bare fetch of %zu bytes failed: %s\n", c.size, error->message);
    g_error_free(error);
    std::exit(1);
  }
  // Measured only after the page's fetches have finished, so the two measurements never run at the
  // same time.
  const auto [warm, fresh] = memcpy_floor(c.size, c.runs);
  // An indent of 0 gives compact JSON, so each size stays on one printed line.
  char* bare = jsc_value_to_json(value, 0);
  std::printf("{\"size\":%zu,\"memcpy_ms\":%.3f,\"memcpy_fresh_ms\":%.3f,\"bare\":%s}\n", c.size,
              warm, fresh, bare);
  g_free(bare);
  // Flushed so each size's line appears as soon as it is measured, even when stdout is a pipe.
  std::fflush(stdout);
  g_object_unref(value);
  ++bench->next;
  run_next(bench);
}

void run_next(Bench* bench) {
  if (bench->next == bench->cases.size()) return gtk_main_quit();
  const Case c = bench->cases[bench->next];
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  const std::string url = "benchbytes://localhost/" + std::to_string(c.size);
  g_variant_dict_insert(&args, "url", "s", url.c_str());
  g_variant_dict_insert(&args, "size", "d", static_cast<double>(c.size));
  g_variant_dict_insert(&args, "runs", "i", c.runs);
  webkit_web_view_call_async_javascript_function(bench->view, kMeasure, -1,
                                                 g_variant_dict_end(&args), nullptr, nullptr,
                                                 nullptr, on_measured, bench);
}

}  // namespace

// With no arguments, cases is empty and the first finished load quits at once. A malformed pair,
// or a runs value below 1, exits with 2.
int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Bench bench;
  for (int i = 1; i < argc; ++i) {
    Case c{};
    if (std::sscanf(argv[i], "%zu:%d", &c.size, &c.runs) != 2 || c.runs < 1) {
      std::fprintf(stderr, "usage: bare-fetch SIZE:RUNS...\n");
      return 2;
    }
    bench.cases.push_back(c);
  }

  WebKitWebContext* context = webkit_web_context_new();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Both schemes are marked secure and CORS-enabled, so the page on one may fetch from the other.
  for (const char* scheme : {"benchpage", "benchbytes"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(
      context, "benchpage",
      [](WebKitURISchemeRequest* request, gpointer) {
        static GBytes* page = g_bytes_new_static(kPage, sizeof kPage - 1);
        answer(request, page, "text/html");
      },
      nullptr, nullptr);
  webkit_web_context_register_uri_scheme(
      context, "benchbytes",
      [](WebKitURISchemeRequest* request, gpointer) {
        // The path is "/SIZE". The +1 skips the slash, so "/1048576" gives 1048576.
        const std::size_t size =
            std::strtoull(webkit_uri_scheme_request_get_path(request) + 1, nullptr, 10);
        answer(request, body_of(size), "application/octet-stream");
      },
      nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  bench.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bench.view));
  // Measuring starts only once the page has finished loading. The leading + turns the captureless
  // lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(bench.view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) run_next(static_cast<Bench*>(data));
                   }),
                   &bench);
  webkit_web_view_load_uri(bench.view, "benchpage://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
