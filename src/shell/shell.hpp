#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "common/shared_bytes.hpp"

namespace kestrane {

namespace window_request {
struct Show {};
struct Hide {};
struct Focus {};
struct Close {};
struct Maximize {};
struct Unminimize {};
// In device pixels, as the X server counts them; the shell divides them by the
// toolkit's window scale.
struct Position {
  int x, y;
};
struct Size {
  int width, height;
};
}  // namespace window_request

using WindowRequest =
    std::variant<window_request::Show, window_request::Hide, window_request::Focus,
                 window_request::Close, window_request::Maximize, window_request::Unminimize,
                 window_request::Position, window_request::Size>;

// The application's main window; the only window whose geometry is kept.
inline constexpr std::string_view kMainWindowLabel = "main";

struct WindowSpec {
  std::string label;
  std::string page;  // path on the application's own origin, "index.html"
  std::string title;
  int width = 800, height = 600;
  std::optional<std::pair<int, int>> min_size;
  std::optional<std::pair<int, int>> position;
  bool decorated = true;
  bool resizable = true;
  bool keep_above = false;
  bool skip_taskbar = false;
  bool visible = true;
  bool focused = true;
};

struct SchemeRequest {
  std::string uri;
  std::string path;
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  SharedBytes body;                                          // handed to the page without a copy
};

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

// The desktop web-view shell as the rest of the program sees it. Every method may be
// called from any thread: requests are posted to the window thread and carried out
// there in the order they were posted.
class Shell {
 public:
  virtual ~Shell() = default;

  // Posted to the window thread; the result is ignored, a missing window included.
  virtual void request(std::string label, WindowRequest request) = 0;
  // Settles once the window exists, or fails when its label is taken.
  virtual std::future<Result<void>> create_window(WindowSpec spec) = 0;
  virtual bool has_window(const std::string& label) = 0;
  // Every window that exists now, in no particular order.
  virtual std::vector<std::string> window_labels() = 0;
  // Delivers the event to every page of every window.
  virtual void emit(std::string event, Json payload) = 0;
  // The device pixels per unit of the toolkit's window geometry: the factor it
  // scales windows by (GDK_SCALE, a desktop at 200 %), 1 where it does not. Settles
  // on the window thread: never wait for it there.
  virtual std::future<int> window_scale() = 0;
};

}  // namespace kestrane
