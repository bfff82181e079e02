/*
 * Checks the startup and second-launch handlers against a FakeShell that records each window
 * request with its target label, and checks the fixed app configuration. setup_app must maximize
 * only a window labelled "main" and must register the window effect as false whether or not that
 * window exists. It must also store the shell pointer in the AppState. on_second_instance must
 * send main exactly three requests in order and send nothing to any other window.
 */
#include "app/lifecycle.hpp"

#include <gtest/gtest.h>

#include "app/app_config.hpp"
#include "app/app_state.hpp"
#include "support/fake_shell.hpp"

namespace kestrane {
namespace {

using testing::FakeShell;

// Keeps the recorded order, so a result like {Unminimize, Show, Focus} also checks the sequence;
// requests to other labels are skipped.
std::vector<std::size_t> request_kinds(const FakeShell& shell, const std::string& label) {
  std::vector<std::size_t> kinds;
  for (const auto& [target, request] : shell.requests) {
    if (target == label) kinds.push_back(request.index());
  }
  return kinds;
}

// Requests are compared by their variant alternative index only, so any payload a request carries
// is ignored.
constexpr std::size_t index_of(WindowRequest request) { return request.index(); }

TEST(SetupApp, MaximizesMainAndRegistersTheWindowEffect) {
  FakeShell shell;
  shell.windows = {"main"};
  AppState state;
  setup_app(shell, state);
  EXPECT_EQ(request_kinds(shell, "main"),
            std::vector<std::size_t>{index_of(window_request::Maximize{})});
  EXPECT_EQ(state.window_effect, false);
  EXPECT_EQ(state.shell, &shell);
}

TEST(SetupApp, WithoutMainStillRegistersTheWindowEffect) {
  FakeShell shell;
  AppState state;
  setup_app(shell, state);
  EXPECT_TRUE(shell.requests.empty());
  EXPECT_EQ(state.window_effect, false);
}

TEST(SecondInstance, UnminimizesShowsAndFocusesMainInThatOrder) {
  FakeShell shell;
  shell.windows = {"main", "overlay-1"};
  on_second_instance(shell);
  EXPECT_EQ(request_kinds(shell, "main"),
            (std::vector<std::size_t>{index_of(window_request::Unminimize{}),
                                      index_of(window_request::Show{}),
                                      index_of(window_request::Focus{})}));
  EXPECT_TRUE(request_kinds(shell, "overlay-1").empty());
}

TEST(SecondInstance, DoesNothingWithoutMain) {
  FakeShell shell;
  // Labels match case-sensitively, so "Main" does not count as the main window.
  shell.windows = {"Main"};
  on_second_instance(shell);
  EXPECT_TRUE(shell.requests.empty());
}

TEST(AppConfig, DescribesTheMainWindowAndTheBuiltInFiles) {
  const auto config = build_app_config_on_large_stack();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->product_name, "Kestrane");
  EXPECT_EQ(config->version, "1.0.5");
  EXPECT_EQ(config->description,
            "Offline white balance & flash exposure helper for photo booth operators");
  // 4096 bytes of RGBA data is 1024 pixels at four bytes each.
  EXPECT_EQ(config->window_icon_rgba.size(), 4096u);
  ASSERT_EQ(config->windows.size(), 1u);
  const WindowSpec& main = config->windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Kestrane");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1040, 760));
  EXPECT_EQ(main.min_size, std::pair(860, 620));
  EXPECT_FALSE(main.position);
  // The bundled files are keyed with a leading slash, while the window's page is given without
  // one.
  EXPECT_TRUE(config->frontend->contains("/index.html"));
}

}  // namespace
}  // namespace kestrane
