/*
 * Tests fetch_view, which builds the JSON that a cross-origin fetch would see: status, reason
 * text, and only the headers such a page may read. It returns nullopt for anything it does not
 * reproduce. Also tests address_path, which takes the path that a scheme handler is given out of a
 * custom-scheme address.
 */
#include "shell/shared_fetch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrane {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Exactly one wildcard origin header is what lets fetch_view answer. The header itself is never
// among the headers shown.
const std::pair<std::string, std::string> kAnyOrigin{"Access-Control-Allow-Origin", "*"};

TEST(FetchView, ShowsStatusReasonAndTheSafelistedHeadersInOrder) {
  const SchemeResponse frame{
      200,
      {{"Content-Type", "application/octet-stream"}, {"Cache-Control", "no-store"}, kAnyOrigin},
      {1, 2, 3}};
  // Headers keep their order. A 404 with a body is still shown, with its reason text.
  EXPECT_EQ(
      fetch_view(frame),
      R"({"status":200,"statusText":"OK","headers":[["Content-Type","application/octet-stream"],)"
      R"(["Cache-Control","no-store"]]})");
  const SchemeResponse no_capture{404, {kAnyOrigin}, {'n', 'o'}};
  EXPECT_EQ(fetch_view(no_capture), R"({"status":404,"statusText":"Not Found","headers":[]})");
}

TEST(FetchView, HidesWhatACrossOriginPageCannotSee) {
  // Non-safelisted names such as X-Frame-Width and Set-Cookie are dropped. Names keep their
  // original case, a lower-case allow-origin header still counts, and a repeated Cache-Control
  // appears twice.
  const SchemeResponse response{200,
                                {{"X-Frame-Width", "5120"},
                                 {"content-language", "en"},
                                 {"Expires", "0"},
                                 {"Last-Modified", "Thu, 01 Jan 1970 00:00:00 GMT"},
                                 {"Pragma", "no-cache"},
                                 {"Set-Cookie", "a=b"},
                                 {"access-control-allow-origin", "*"},
                                 {"Cache-Control", "no-store"},
                                 {"Cache-Control", "max-age=0"}},
                                {}};
  EXPECT_EQ(
      fetch_view(response),
      R"({"status":200,"statusText":"OK","headers":[["content-language","en"],["Expires","0"],)"
      R"(["Last-Modified","Thu, 01 Jan 1970 00:00:00 GMT"],["Pragma","no-cache"],)"
      R"(["Cache-Control","no-store"],["Cache-Control","max-age=0"]]})");
}

// Each of these is left to the scheme path, which alone says what the engine makes
// of it: a failed fetch, a reason text, a header shown or dropped.
TEST(FetchView, LeavesToTheSchemePathWhatItDoesNotReproduce) {
  const struct {
    const char* what;
    SchemeResponse response;
  } cases[] = {
      {"no origin allowed: the fetch fails", {404, {}, {'x'}}},
      {"one origin named", {200, {{"Access-Control-Allow-Origin", "kestrane://localhost"}}, {}}},
      {"two origin headers", {200, {kAnyOrigin, kAnyOrigin}, {}}},
      {"headers exposed on request",
       {200, {kAnyOrigin, {"Access-Control-Expose-Headers", "X-Frame-Width"}}, {}}},
      {"a length of its own", {200, {kAnyOrigin, {"Content-Length", "3"}}, {1, 2, 3}}},
      {"a status without a body", {204, {kAnyOrigin}, {}}},
      {"a status whose reason text is not pinned", {418, {kAnyOrigin}, {}}},
      {"a redirect", {302, {kAnyOrigin, {"Location", "ksshot://localhost/x"}}, {}}},
      {"status 0", {0, {kAnyOrigin}, {}}},
      {"a name that is not a token", {200, {kAnyOrigin, {"Content Type", "a"}}, {}}},
      {"an empty name", {200, {kAnyOrigin, {"", "a"}}, {}}},
      {"a line break in a value", {200, {kAnyOrigin, {"Content-Type", "a\r\nX: y"}}, {}}},
      {"a space at the end of a value", {200, {kAnyOrigin, {"Content-Type", "a "}}, {}}},
      {"text beyond ASCII", {200, {kAnyOrigin, {"Content-Language", "d\xC3\xA9"}}, {}}},
  };
  // Each case must give nullopt, not a guess.
  for (const auto& c : cases) EXPECT_EQ(fetch_view(c.response), std::nullopt) << c.what;
}

// The query and fragment are cut off at whichever comes first, so "/a#b?c" gives "/a". Percent
// escapes and double slashes stay as they are, and an empty host is allowed. No path, no scheme or
// an opaque form gives nullopt.
TEST(AddressPath, IsWhatTheSchemeHandlerIsGiven) {
  const struct {
    const char* address;
    std::optional<std::string> path;
  } cases[] = {
      {"ksframe://localhost/4294967295", "/4294967295"},
      {"ksshot://localhost/latest", "/latest"},
      {"kstest://localhost/echo/a%20b?x=1#frag", "/echo/a%20b"},
      {"kstest://localhost/a#b?c", "/a"},
      {"kstest://localhost/x|y%5Ez[1]/%zz", "/x|y%5Ez[1]/%zz"},
      {"kstest://localhost//double/", "//double/"},
      {"kstest:///no-host", "/no-host"},
      {"kstest://localhost", std::nullopt},
      {"kstest://localhost?x=/y", std::nullopt},
      {"kstest:opaque/path", std::nullopt},
      {"://localhost/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(address_path(c.address), c.path) << c.address;
}

}  // namespace
}  // namespace kestrane
