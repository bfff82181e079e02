/*
 * Tests parse_invocation_message, which reads a JSON command made of a name and an args value. It
 * checks which failure text comes back for each fault: once the name has been read, the failure
 * names the command. It also covers the size and nesting limits, reply_envelope's compact replies,
 * and the page script helpers.
 */
#include "shell/invocation_message.hpp"

#include <gtest/gtest.h>

#include "shell/page_api.hpp"

namespace kestrane {
namespace {

// Puts depth empty arrays inside "v". The message object and args add two more levels, so
// nested(d) is d + 2 levels deep in all.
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

// An absent args field is read as an empty object, not as null.
TEST(InvocationMessage, MissingArgumentsReadAsAnEmptyObject) {
  const auto message = parse_invocation_message(R"({"name":"platform_info"})");
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->args.is_object() && message->args.empty());
}

// Only the shape of the message is checked here; args that are not an object are passed on.
TEST(InvocationMessage, PassesNonObjectArgumentsOnForTheCommandToRefuse) {
  const auto message = parse_invocation_message(R"({"name":"platform_info","args":[1]})");
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->args.is_array());
}

// Forty keys, then k3 and k0 repeated. The count stays 40, and k0 keeps its first place but takes
// the later value, null.
TEST(InvocationMessage, KeepsKeyOrderAndTheLastOfARepeatedKey) {
  std::string many = R"({"name":"x","args":{)";
  for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many += R"("k3":"again","k0":null}})";
  const auto large = parse_invocation_message(many);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->args.size(), 40u);
  EXPECT_EQ(large->args.begin().key(), "k0");
  EXPECT_EQ(large->args["k0"], nullptr);
  EXPECT_EQ(large->args["k3"], "again");
  EXPECT_EQ((++large->args.begin()).key(), "k1");

  const auto small = parse_invocation_message(R"({"name":"x","args":{"b":1,"a":{"c":2},"b":3}})");
  ASSERT_TRUE(small);
  // The same holds for a small object: b stays before a but ends up as 3.
  EXPECT_EQ(small->args.dump(), R"({"b":3,"a":{"c":2}})");
}

// Faults found before the name has been read give "invalid command message", as in the case where
// args comes first. Faults after it name the command, including trailing text after a complete
// object.
TEST(InvocationMessage, FailuresNameTheCommandWhenItWasRead) {
  const std::string surrogate = "the text is not valid Unicode (a lone UTF-16 surrogate)";
  const struct {
    std::string text;
    std::string failure;
  } cases[] = {
      {R"({"name":"platform_info","args":{"note":"a\ud800b"}})",
       "invalid arguments for command platform_info: " + surrogate},
      {R"({"name":"append_session_log","args":{"rows":["\udc00"]}})",
       "invalid arguments for command append_session_log: " + surrogate},
      {R"({"name":"x","args":{"\ud83d":1}})", "invalid arguments for command x: " + surrogate},
      {nested(200), "invalid arguments for command x: nested more than 128 levels deep"},
      {R"({"name":"x","args":{"a":1,}})",
       "invalid arguments for command x: the message is not valid JSON"},
      {R"({"args":{"v":"\ud800"},"name":"x"})", "invalid command message: " + surrogate},
      {"", "invalid command message: the message is not valid JSON"},
      {"{", "invalid command message: the message is not valid JSON"},
      {R"({"name":"x"} 1)", "invalid arguments for command x: the message is not valid JSON"},
      {"[]", "invalid command message"},
      {"null", "invalid command message"},
      {R"({"args":{}})", "invalid command name"},
      {R"({"name":5})", "invalid command name"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_invocation_message(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.failure) << c.text;
  }
}

TEST(InvocationMessage, RefusesAMessageAboveTheLimitUnread) {
  const std::string head = R"({"name":"append_session_log","args":{"rows":[")";
  // head, then filler, then the 4 closing characters ("]}}) add up to exactly kMaxMessageBytes.
  // Inserting one y makes the message 67108865 bytes, one over the limit.
  std::string text = head + std::string(kMaxMessageBytes - head.size() - 4, 'x') + R"("]}})";
  ASSERT_EQ(text.size(), kMaxMessageBytes);
  EXPECT_TRUE(parse_invocation_message(text));
  text.insert(head.size(), "y");
  const auto refused = parse_invocation_message(text);
  ASSERT_FALSE(refused);
  // The refusal still names the command taken from the start of the text.
  EXPECT_EQ(refused.error(),
            "invalid arguments for command append_session_log: the message is 67108865 bytes, "
            "more than the 67108864 a command takes");
}

TEST(InvocationMessage, LimitsNesting) {
  // kMaxArgumentDepth - 2 arrays make exactly kMaxArgumentDepth levels, which is accepted; one
  // more array is refused.
  EXPECT_TRUE(parse_invocation_message(nested(kMaxArgumentDepth - 2)));
  EXPECT_FALSE(parse_invocation_message(nested(kMaxArgumentDepth - 1)));
  EXPECT_FALSE(parse_invocation_message(nested(100000)));
}

TEST(ReplyEnvelope, CarriesTheValueOrTheTextCompactly) {
  // Keeps key order (b before a) and drops the space after the comma.
  EXPECT_EQ(reply_envelope(Json::parse(R"({"b":1,"a":[true, null]})")),
            R"({"ok":{"b":1,"a":[true,null]}})");
  EXPECT_EQ(reply_envelope(Json(nullptr)), R"({"ok":null})");
  EXPECT_EQ(reply_envelope(std::unexpected(std::string("Unknown page 'x'."))),
            R"({"error":"Unknown page 'x'."})");
}

TEST(ReplyEnvelope, ReplacesInvalidUtf8InsteadOfFailing) {
  // The stray 0xff byte is replaced with U+FFFD, encoded as EF BF BD, rather than the reply
  // failing.
  EXPECT_EQ(reply_envelope(Json(std::string("EOS\xff"))), "{\"ok\":\"EOS\xEF\xBF\xBD\"}");
}

TEST(PageApi, BakesTheVersionIn) {
  const std::string script = page_api_script("1.0.5");
  // The version is written in as a JavaScript string literal, and no VERSION placeholder is left
  // behind.
  EXPECT_NE(script.find(R"(Promise.resolve("1.0.5"))"), std::string::npos);
  EXPECT_EQ(script.find("VERSION"), std::string::npos);
}

TEST(PageApi, EmitScriptQuotesTheEventName) {
  EXPECT_EQ(emit_script("pick-result", "null"),
            R"(window.__kestraneShellEmit("pick-result", null);)");
}

}  // namespace
}  // namespace kestrane
