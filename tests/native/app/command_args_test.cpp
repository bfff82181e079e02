/*
 * Tests ArgReader, which reads typed values from a command's JSON arguments and keeps the first
 * failure, with a message naming the key and the command. A parameterized table pairs argument
 * text with one read and the exact expected failure text. Separate tests cover absent and null
 * optional booleans, the first failure taking precedence, ignored extra keys, and exact values at
 * type limits.
 */
#include "app/command_args.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kestrane {
namespace {

using Read = std::function<bool(ArgReader&)>;

// One table row: name becomes the test name, args is JSON text, read performs a single read, and
// failure is the expected message.
struct ArgCase {
  const char* name;
  const char* args;
  Read read;
  const char* failure;  // nullptr: accepted
};

// Each reader calls one ArgReader method on the key "value" and reports only whether a value came
// back, so the table checks acceptance and message text, not the value read.
const Read kText = [](ArgReader& r) { return r.text("value").has_value(); };
const Read kBool = [](ArgReader& r) { return r.boolean("value").has_value(); };
const Read kU32 = [](ArgReader& r) { return r.u32("value").has_value(); };
const Read kU64 = [](ArgReader& r) { return r.u64("value").has_value(); };
const Read kI32 = [](ArgReader& r) { return r.i32("value").has_value(); };
const Read kList = [](ArgReader& r) { return r.text_list("value").has_value(); };
const Read kAny = [](ArgReader& r) { return r.any("value").has_value(); };
const Read kOptionalBool = [](ArgReader& r) { return r.optional_bool("value").has_value(); };

class ArgTypes : public testing::TestWithParam<ArgCase> {};

TEST_P(ArgTypes, AcceptsOnlyItsJson) {
  const ArgCase& c = GetParam();
  // Every row holds valid JSON, including roots that are not objects, such as an array or null,
  // which the reader itself must reject.
  const Json args = Json::parse(c.args);
  ArgReader reader("cmd", args);
  // A null failure in the row means the read must return a value.
  EXPECT_EQ(c.read(reader), c.failure == nullptr);
  if (c.failure) {
    // ASSERT stops the test if ok() is still true, because failure() would then have no error to
    // compare.
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.failure().error(), c.failure);
  } else {
    EXPECT_TRUE(reader.ok());
  }
}

// Rows probe each type's edges. Keys are case-sensitive, and integers sit one past each limit. A
// whole float such as 1500.0 is rejected as a fraction. 18446744073709551616, one past the u64
// maximum, is also reported as a fraction rather than out of range. A non-object root gets a
// message of its own form.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgTypes,
    testing::Values(
        ArgCase{"text", R"({"value":"a"})", kText, nullptr},
        ArgCase{"text_empty", R"({"value":""})", kText, nullptr},
        ArgCase{"text_number", R"({"value":1})", kText,
                "invalid args `value` for command `cmd`: expected a string, got an integer"},
        ArgCase{"text_null", R"({"value":null})", kText,
                "invalid args `value` for command `cmd`: expected a string, got null"},
        ArgCase{"text_missing", R"({})", kText,
                "invalid args `value` for command `cmd`: missing required key"},
        ArgCase{"text_other_case_key", R"({"Value":"a"})", kText,
                "invalid args `value` for command `cmd`: missing required key"},
        ArgCase{"bool", R"({"value":false})", kBool, nullptr},
        ArgCase{"bool_number", R"({"value":0})", kBool,
                "invalid args `value` for command `cmd`: expected a boolean, got an integer"},
        ArgCase{"bool_string", R"({"value":"true"})", kBool,
                "invalid args `value` for command `cmd`: expected a boolean, got a string"},
        ArgCase{"u32_zero", R"({"value":0})", kU32, nullptr},
        ArgCase{"u32_max", R"({"value":4294967295})", kU32, nullptr},
        ArgCase{"u32_over", R"({"value":4294967296})", kU32,
                "invalid args `value` for command `cmd`: expected an unsigned 32-bit integer, got "
                "an integer out of range (4294967296)"},
        ArgCase{"u32_negative", R"({"value":-1})", kU32,
                "invalid args `value` for command `cmd`: expected an unsigned 32-bit integer, got "
                "an integer out of range (-1)"},
        ArgCase{"u32_fraction", R"({"value":1500.5})", kU32,
                "invalid args `value` for command `cmd`: expected an unsigned 32-bit integer, got "
                "a number with a fraction"},
        ArgCase{"u32_whole_float", R"({"value":1500.0})", kU32,
                "invalid args `value` for command `cmd`: expected an unsigned 32-bit integer, got "
                "a number with a fraction"},
        ArgCase{"u32_string", R"({"value":"5"})", kU32,
                "invalid args `value` for command `cmd`: expected an unsigned 32-bit integer, got "
                "a string"},
        ArgCase{"u64_max", R"({"value":18446744073709551615})", kU64, nullptr},
        ArgCase{"u64_negative", R"({"value":-1})", kU64,
                "invalid args `value` for command `cmd`: expected an unsigned 64-bit integer, got "
                "an integer out of range (-1)"},
        ArgCase{"u64_beyond", R"({"value":18446744073709551616})", kU64,
                "invalid args `value` for command `cmd`: expected an unsigned 64-bit integer, got "
                "a number with a fraction"},
        ArgCase{"i32_min", R"({"value":-2147483648})", kI32, nullptr},
        ArgCase{"i32_max", R"({"value":2147483647})", kI32, nullptr},
        ArgCase{"i32_below", R"({"value":-2147483649})", kI32,
                "invalid args `value` for command `cmd`: expected a signed 32-bit integer, got an "
                "integer out of range (-2147483649)"},
        ArgCase{"i32_above", R"({"value":2147483648})", kI32,
                "invalid args `value` for command `cmd`: expected a signed 32-bit integer, got an "
                "integer out of range (2147483648)"},
        ArgCase{"list", R"({"value":["a","b"]})", kList, nullptr},
        ArgCase{"list_empty", R"({"value":[]})", kList, nullptr},
        ArgCase{"list_mixed", R"({"value":["a",1]})", kList,
                "invalid args `value` for command `cmd`: expected an array of strings, found an "
                "integer in it"},
        ArgCase{
            "list_string", R"({"value":"a"})", kList,
            "invalid args `value` for command `cmd`: expected an array of strings, got a string"},
        ArgCase{"any_null", R"({"value":null})", kAny, nullptr},
        ArgCase{"any_object", R"({"value":{"r":1.5}})", kAny, nullptr},
        ArgCase{"any_missing", R"({})", kAny,
                "invalid args `value` for command `cmd`: missing required key"},
        ArgCase{"optional_absent", R"({})", kOptionalBool, nullptr},
        ArgCase{"optional_null", R"({"value":null})", kOptionalBool, nullptr},
        ArgCase{"optional_true", R"({"value":true})", kOptionalBool, nullptr},
        ArgCase{
            "optional_number", R"({"value":1})", kOptionalBool,
            "invalid args `value` for command `cmd`: expected a boolean or null, got an integer"},
        ArgCase{"not_an_object", R"([1,2])", kAny,
                "invalid arguments for command cmd: expected a JSON object, got an array"},
        ArgCase{"null_arguments", R"(null)", kOptionalBool,
                "invalid arguments for command cmd: expected a JSON object, got null"}),
    [](const testing::TestParamInfo<ArgCase>& info) { return info.param.name; });

// Both absent and null read as false rather than nullopt, which is why kOptionalBool accepts both
// in the table.
TEST(ArgReader, OptionalBoolReadsAbsentAndNullAsFalse) {
  const Json empty = Json::object();
  const Json with_null = Json::parse(R"({"brighten":null})");
  ArgReader absent("cmd", empty);
  ArgReader null("cmd", with_null);
  EXPECT_EQ(absent.optional_bool("brighten"), false);
  EXPECT_EQ(null.optional_bool("brighten"), false);
}

// kelvin fails first with -5. The later failing read of shiftGm does not replace that message.
TEST(ArgReader, FirstFailingArgumentDecides) {
  const Json args = Json::parse(R"({"kelvin":-5,"shiftGm":"x"})");
  ArgReader reader("camera_apply_white_balance", args);
  EXPECT_FALSE(reader.u32("kelvin"));
  EXPECT_FALSE(reader.i32("shiftGm"));
  EXPECT_EQ(reader.failure().error(),
            "invalid args `kelvin` for command `camera_apply_white_balance`: expected an unsigned "
            "32-bit integer, got an integer out of range (-5)");
}

// Keys that are never read, even ones with odd types, leave ok() true.
TEST(ArgReader, IgnoresKeysItDoesNotRead) {
  const Json args = Json::parse(R"({"page":"support","extra":[1,{}]})");
  ArgReader reader("open_website", args);
  EXPECT_EQ(reader.text("page"), "support");
  EXPECT_TRUE(reader.ok());
}

// Values come back exact, including a negative i32 and the u64 maximum 18446744073709551615.
TEST(ArgReader, ReadsValuesExactly) {
  const Json args = Json::parse(R"({"a":-7,"b":18446744073709551615,"c":["x","y"]})");
  ArgReader reader("cmd", args);
  EXPECT_EQ(reader.i32("a"), -7);
  EXPECT_EQ(reader.u64("b"), 18446744073709551615ULL);
  EXPECT_EQ(reader.text_list("c"), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace kestrane
