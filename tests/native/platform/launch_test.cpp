#include "platform/launch.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/glib_ptr.hpp"

namespace kestrane::platform {
namespace {

namespace fs = std::filesystem;

// Runs the window thread's share of the work (bus callbacks) while waiting, since
// nothing the launcher starts is waited for.
bool pump_until(const std::function<bool()>& done) {
  // A ten-second deadline; on timeout the function returns false so callers can fail instead of
  // hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // With may_block FALSE this handles every pending event and returns as soon as none is left.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string contents(const fs::path& file) {
  // Binary mode, so the recorded lines come back byte for byte.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Uses POSIX single quoting, where each ' becomes '\'' (close, escaped quote, reopen). For
// example, it's becomes 'it'\''s'.
std::string quoted_for_sh(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A temporary folder with a recording `xdg-open` first on PATH; each run writes the
// count of its arguments and then each argument on a line of its own.
class FakeXdgOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrane-launch-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "bin");
    const fs::path script = root / "bin" / "xdg-open";
    const std::string record_file = quoted_for_sh(record().string());
    // The script writes to a .part file and then renames it, so the record appears whole. A poll
    // that sees it exist never reads a half-written file. The first line is $#, the argument
    // count.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " << record_file
                          << ".part && mv " << record_file << ".part " << record_file << "\n";
    // owner_all makes the script executable so PATH lookup can run it.
    fs::permissions(script, fs::perms::owner_all);
    saved_path = std::getenv("PATH");
    ::setenv("PATH", ((root / "bin").string() + ":" + saved_path).c_str(), 1);
  }

  void TearDown() override {
    ::setenv("PATH", saved_path.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path record() const { return root / "xdg-open-args"; }

  // Returns nullopt on timeout, so the comparison against the expected text fails with a readable
  // diff.
  std::optional<std::string> recorded_arguments() {
    if (!pump_until([this] { return fs::exists(record()); })) return std::nullopt;
    return contents(record());
  }

  // A folder and file name that would break apart in any shell command line.
  fs::path awkward_file() const {
    // Double quotes, an apostrophe, an ampersand, $HOME, a semicolon and spaces all have to reach
    // the receiver unchanged.
    const fs::path folder = root / R"(My "booth" log's & $HOME; folder)";
    fs::create_directories(folder);
    return folder / "session 2024-05-01.csv";
  }

  fs::path root;
  std::string saved_path;
};

class PlatformOpenUrl : public FakeXdgOpen {};

TEST_F(PlatformOpenUrl, PassesTheAddressAsOneArgument) {
  // The query, $( ), the spaces and the single quotes must arrive as one argument, so the record
  // holds a count of 1 followed by the address exactly.
  open_url("https://kestrane.app/support?a=1&b=$(id) 'x'");
  EXPECT_EQ(recorded_arguments(), "1\nhttps://kestrane.app/support?a=1&b=$(id) 'x'\n");
}

// Defined before the suites below start a bus: GLib keeps the first session bus it
// connects to for the rest of the process.
class PlatformRevealWithoutBus : public FakeXdgOpen {};

TEST_F(PlatformRevealWithoutBus, OpensTheFilesFolderInstead) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
  const fs::path file = awkward_file();
  reveal_file(file.string());
  // The fallback opens the containing folder, passed as a single argument.
  EXPECT_EQ(recorded_arguments(), "1\n" + file.parent_path().string() + "\n");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A private session bus with a stand-in file manager that records what it is asked.
class PlatformRevealOnBus : public FakeXdgOpen {
 protected:
  void SetUp() override {
    FakeXdgOpen::SetUp();
    start_bus();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }

  void TearDown() override {
    // The service connection is dropped first, while the daemon it talks to is still running.
    service.reset();
    // daemon stays 0 unless the spawn succeeded. Because the child was not reaped, waitpid here
    // collects it after SIGTERM.
    if (daemon > 0) {
      ::kill(daemon, SIGTERM);
      ::waitpid(daemon, nullptr, 0);
      g_spawn_close_pid(daemon);
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    FakeXdgOpen::TearDown();
  }

  void start_bus() {
    const fs::path socket = root / "bus";
    address = "unix:path=" + socket.string();
    // A session bus listening only on the socket under root. Its policy allows sending to and
    // owning any name, so the test can claim the FileManager1 name.
    std::ofstream(root / "bus.conf")
        << "<busconfig><type>session</type><listen>" << address
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    std::string program = "dbus-daemon";
    std::string config = "--config-file=" + (root / "bus.conf").string();
    std::string nofork = "--nofork";
    // g_spawn_async takes a null-terminated array of mutable strings, so the arguments live in
    // local std::strings.
    std::vector<gchar*> argv{program.data(), config.data(), nofork.data(), nullptr};
    GError* raw = nullptr;
    // SEARCH_PATH finds dbus-daemon on PATH. DO_NOT_REAP_CHILD keeps the pid valid for kill and
    // waitpid in TearDown. --nofork keeps the daemon itself at that pid.
    const bool started = g_spawn_async(nullptr, argv.data(), nullptr,
                                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                       nullptr, nullptr, &daemon, &raw);
    const GErrorPtr error(raw);
    ASSERT_TRUE(started) << (error ? error->message : "");
    // The socket file appearing is taken as the sign that the daemon is listening.
    ASSERT_TRUE(pump_until([&] { return fs::exists(socket); }));
  }

  void offer_file_manager() {
    GError* raw = nullptr;
    // A connection of its own, separate from the process's shared session bus.
    // MESSAGE_BUS_CONNECTION makes GLib register with the bus, so the connection can own a name.
    service.reset(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    const GErrorPtr error(raw);
    ASSERT_TRUE(service) << (error ? error->message : "");

    // Static so it outlives the registration. Only method calls are handled.
    static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' direction='in'/><arg type='s' direction='in'/>"
        "</method></interface></node>",
        nullptr);
    ASSERT_TRUE(node);
    // this is passed as user data, so the handler can store into shown.
    const unsigned registered =
        g_dbus_connection_register_object(service.get(), "/org/freedesktop/FileManager1",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    ASSERT_NE(registered, 0u);

    // RequestName with flags 0 claims FileManager1, which is what routes reveal_file's call to the
    // object registered above.
    GVariant* reply = g_dbus_connection_call_sync(
        service.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_TRUE(reply);
    g_variant_unref(reply);
  }

  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<PlatformRevealOnBus*>(data);
    gchar** uris = nullptr;
    const gchar* startup_id = nullptr;
    // ^as hands over a newly allocated string array, freed below with g_strfreev. &s borrows a
    // pointer into parameters, which is copied into Shown before returning.
    g_variant_get(parameters, "(^as&s)", &uris, &startup_id);
    Shown shown{.method = method, .uris = {}, .startup_id = startup_id};
    for (gchar** uri = uris; *uri; ++uri) shown.uris.emplace_back(*uri);
    g_strfreev(uris);
    self->shown = std::move(shown);
    // A null value sends back an empty reply, so the caller sees the call succeed.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  struct Shown {
    std::string method;
    std::vector<std::string> uris;
    std::string startup_id;
  };

  std::string address;
  GPid daemon = 0;
  GObjectPtr<GDBusConnection> service;
  // Set by on_method_call on the main context that pump_until runs; the tests poll for it.
  std::optional<Shown> shown;
};

TEST_F(PlatformRevealOnBus, AsksTheFileManagerToShowTheFile) {
  offer_file_manager();
  const fs::path file = awkward_file();
  reveal_file(file.string());
  // The handler runs only while pump_until iterates the main context.
  ASSERT_TRUE(pump_until([this] { return shown.has_value(); }));
  GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  EXPECT_EQ(shown->method, "ShowItems");
  EXPECT_EQ(shown->uris, std::vector<std::string>{uri.get()});
  EXPECT_EQ(shown->startup_id, "");
  // Give a wrongly taken fallback the time to show itself.
  pump_until([start = std::chrono::steady_clock::now()] {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
  });
  // No record file means xdg-open never ran after the file manager had answered.
  EXPECT_FALSE(fs::exists(record()));
}

// The bus is up but nobody owns the FileManager1 name, so reveal_file must fall back to opening
// the folder.
TEST_F(PlatformRevealOnBus, OpensTheFilesFolderWhenNoFileManagerAnswers) {
  const fs::path file = awkward_file();
  reveal_file(file.string());
  EXPECT_EQ(recorded_arguments(), "1\n" + file.parent_path().string() + "\n");
}

}  // namespace
}  // namespace kestrane::platform
