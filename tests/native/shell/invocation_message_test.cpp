#include "shell/invocation_message.hpp"

#include <gtest/gtest.h>

#include "shell/page_api.hpp"

namespace kestrane {
namespace {

std::string nested(int depth) {
  return R"({"name":"x","args":{"v":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

TEST(InvocationMessage, ReadsNameAndArguments) {
  const auto message =
      parse_invocation_message(R"({"name":"open_website","args":{"page":"support"}})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->name, "open_website");
  EXPECT_EQ(message->args.dump(), R"({"page":"support"})");
}

TEST(InvocationMessage, MissingArgumentsReadAsAnEmptyObject) {
  const auto message = parse_invocation_message(R"({"name":"platform_info"})");
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->args.is_object() && message->args.empty());
}

TEST(InvocationMessage, PassesNonObjectArgumentsOnForTheCommandToRefuse) {
  const auto message = parse_invocation_message(R"({"name":"platform_info","args":[1]})");
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->args.is_array());
}

TEST(InvocationMessage, RefusesWhatIsNotACall) {
  for (const char* text : {"", "{", "[]", "null", R"({"args":{}})", R"({"name":5})"}) {
    EXPECT_FALSE(parse_invocation_message(text)) << text;
  }
}

TEST(InvocationMessage, LimitsNesting) {
  EXPECT_TRUE(parse_invocation_message(nested(kMaxArgumentDepth - 3)));
  const auto too_deep = parse_invocation_message(nested(100000));
  ASSERT_FALSE(too_deep);
  EXPECT_NE(too_deep.error().find("nested"), std::string::npos);
}

TEST(ReplyEnvelope, CarriesTheValueOrTheTextCompactly) {
  EXPECT_EQ(reply_envelope(Json::parse(R"({"b":1,"a":[true, null]})")),
            R"({"ok":{"b":1,"a":[true,null]}})");
  EXPECT_EQ(reply_envelope(Json(nullptr)), R"({"ok":null})");
  EXPECT_EQ(reply_envelope(std::unexpected(std::string("Unknown page 'x'."))),
            R"({"error":"Unknown page 'x'."})");
}

TEST(ReplyEnvelope, ReplacesInvalidUtf8InsteadOfFailing) {
  EXPECT_EQ(reply_envelope(Json(std::string("EOS\xff"))), "{\"ok\":\"EOS\xEF\xBF\xBD\"}");
}

TEST(PageApi, BakesTheVersionIn) {
  const std::string script = page_api_script("1.0.5", {});
  EXPECT_NE(script.find(R"(Promise.resolve("1.0.5"))"), std::string::npos);
  EXPECT_EQ(script.find("VERSION"), std::string::npos);
}

TEST(PageApi, EmitScriptQuotesTheEventName) {
  EXPECT_EQ(emit_script("pick-result", "null"),
            R"(window.__kestraneShellEmit("pick-result", null);)");
}

}  // namespace
}  // namespace kestrane
