#include "app/command_args.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kestrane {
namespace {

using Read = std::function<bool(ArgReader&)>;

struct ArgCase {
  const char* name;
  const char* args;
  Read read;
  bool accepted;
};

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
  const Json args = Json::parse(c.args);
  ArgReader reader("cmd", args);
  EXPECT_EQ(c.read(reader), c.accepted);
  EXPECT_EQ(reader.ok(), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgTypes,
    testing::Values(ArgCase{"text", R"({"value":"a"})", kText, true},
                    ArgCase{"text_empty", R"({"value":""})", kText, true},
                    ArgCase{"text_number", R"({"value":1})", kText, false},
                    ArgCase{"text_null", R"({"value":null})", kText, false},
                    ArgCase{"text_missing", R"({})", kText, false},
                    ArgCase{"text_other_case_key", R"({"Value":"a"})", kText, false},
                    ArgCase{"bool", R"({"value":false})", kBool, true},
                    ArgCase{"bool_number", R"({"value":0})", kBool, false},
                    ArgCase{"bool_string", R"({"value":"true"})", kBool, false},
                    ArgCase{"u32_zero", R"({"value":0})", kU32, true},
                    ArgCase{"u32_max", R"({"value":4294967295})", kU32, true},
                    ArgCase{"u32_over", R"({"value":4294967296})", kU32, false},
                    ArgCase{"u32_negative", R"({"value":-1})", kU32, false},
                    ArgCase{"u32_fraction", R"({"value":1500.5})", kU32, false},
                    ArgCase{"u32_whole_float", R"({"value":1500.0})", kU32, false},
                    ArgCase{"u32_string", R"({"value":"5"})", kU32, false},
                    ArgCase{"u64_max", R"({"value":18446744073709551615})", kU64, true},
                    ArgCase{"u64_negative", R"({"value":-1})", kU64, false},
                    ArgCase{"u64_beyond", R"({"value":18446744073709551616})", kU64, false},
                    ArgCase{"i32_min", R"({"value":-2147483648})", kI32, true},
                    ArgCase{"i32_max", R"({"value":2147483647})", kI32, true},
                    ArgCase{"i32_below", R"({"value":-2147483649})", kI32, false},
                    ArgCase{"i32_above", R"({"value":2147483648})", kI32, false},
                    ArgCase{"list", R"({"value":["a","b"]})", kList, true},
                    ArgCase{"list_empty", R"({"value":[]})", kList, true},
                    ArgCase{"list_mixed", R"({"value":["a",1]})", kList, false},
                    ArgCase{"list_string", R"({"value":"a"})", kList, false},
                    ArgCase{"any_null", R"({"value":null})", kAny, true},
                    ArgCase{"any_object", R"({"value":{"r":1.5}})", kAny, true},
                    ArgCase{"any_missing", R"({})", kAny, false},
                    ArgCase{"optional_absent", R"({})", kOptionalBool, true},
                    ArgCase{"optional_null", R"({"value":null})", kOptionalBool, true},
                    ArgCase{"optional_true", R"({"value":true})", kOptionalBool, true},
                    ArgCase{"optional_number", R"({"value":1})", kOptionalBool, false},
                    ArgCase{"not_an_object", R"([1,2])", kAny, false},
                    ArgCase{"null_arguments", R"(null)", kOptionalBool, false}),
    [](const testing::TestParamInfo<ArgCase>& info) { return info.param.name; });

TEST(ArgReader, OptionalBoolReadsAbsentAndNullAsFalse) {
  const Json empty = Json::object();
  const Json with_null = Json::parse(R"({"brighten":null})");
  ArgReader absent("cmd", empty);
  ArgReader null("cmd", with_null);
  EXPECT_EQ(absent.optional_bool("brighten"), false);
  EXPECT_EQ(null.optional_bool("brighten"), false);
}

TEST(ArgReader, FirstFailingArgumentDecides) {
  const Json args = Json::parse(R"({"kelvin":-5,"shiftGm":"x"})");
  ArgReader reader("camera_apply_white_balance", args);
  EXPECT_FALSE(reader.u32("kelvin"));
  EXPECT_FALSE(reader.i32("shiftGm"));
  const std::string text = reader.failure().error();
  EXPECT_NE(text.find("kelvin"), std::string::npos);
  EXPECT_NE(text.find("camera_apply_white_balance"), std::string::npos);
  EXPECT_EQ(text.find("shiftGm"), std::string::npos);
}

TEST(ArgReader, IgnoresKeysItDoesNotRead) {
  const Json args = Json::parse(R"({"page":"support","extra":[1,{}]})");
  ArgReader reader("open_website", args);
  EXPECT_EQ(reader.text("page"), "support");
  EXPECT_TRUE(reader.ok());
}

TEST(ArgReader, ReadsValuesExactly) {
  const Json args = Json::parse(R"({"a":-7,"b":18446744073709551615,"c":["x","y"]})");
  ArgReader reader("cmd", args);
  EXPECT_EQ(reader.i32("a"), -7);
  EXPECT_EQ(reader.u64("b"), 18446744073709551615ULL);
  EXPECT_EQ(reader.text_list("c"), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace kestrane
