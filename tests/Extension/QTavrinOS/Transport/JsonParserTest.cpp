/*
 * Exercises JsonParser's loading and typed member reads, with strict_json as the step below it.
 * load_json must accept one complete value of any kind followed only by whitespace, keep its
 * earlier root when a load fails, and optionally require a matching string msg_type. Integer
 * getters go by the literal's form and range, and arrays are converted element by element. Nesting
 * past strict_json::kMaxNestingDepth is refused without deep recursion, and number literals are
 * read to the nearest double through both load_json and load_json_in_place.
 */
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QTavrinOS/Transport/JsonParser.h"
#include "QTavrinOS/Transport/StrictJson.h"
#include "support/DecimalTexts.h"

using JsonMsg::JsonParser;
using tavrin_test::same_double;

TEST(JsonParser, LoadsAnyRootKindAndRefusesTrailingText)
{
    struct Case {
        const char* text;
        bool loads;
    };
    const Case cases[] = {
        {"[1,2]", true}, {"{} x", false}, {"", false}, {"{}  \n\r\n ", true}, {"\"text\"", true}, {"{\"a\":", false},
    };
    for (const auto& c : cases) {
        JsonParser parser;
        EXPECT_EQ(parser.load_json(c.text), c.loads) << c.text;
        // is_empty follows the load result, so a failed first load leaves the parser with no root.
        EXPECT_EQ(parser.is_empty(), !c.loads) << c.text;
    }

    JsonParser array;
    ASSERT_TRUE(array.load_json("[1,2]"));
    // Member lookups on an array root find nothing, and get_array clears its target rather than
    // keeping the earlier 7.0.
    EXPECT_FALSE(array.has_member("0"));
    EXPECT_EQ(array.get_string("x"), "");
    std::vector<double> values{7.0};
    array.get_array("x", values);
    EXPECT_TRUE(values.empty());
}

TEST(JsonParser, FailedLoadKeepsTheEarlierRoot)
{
    JsonParser parser;
    ASSERT_TRUE(parser.load_json(R"({"a":"kept"})"));
    EXPECT_FALSE(parser.load_json("{broken"));
    EXPECT_EQ(parser.get_string("a"), "kept");
}

TEST(JsonParser, ChecksTheMessageTypeOnlyWhenItIsAString)
{
    JsonParser other;
    EXPECT_FALSE(other.load_json(R"({"msg_type":"status"})", "result"));
    JsonParser same;
    EXPECT_TRUE(same.load_json(R"({"msg_type":"result"})", "result"));
    JsonParser number;
    EXPECT_TRUE(number.load_json(R"({"msg_type":5})", "result"));
    JsonParser absent;
    EXPECT_TRUE(absent.load_json(R"({"a":1})", "result"));
    JsonParser not_asked;
    // Without the second argument, msg_type is not looked at, so any value loads.
    EXPECT_TRUE(not_asked.load_json(R"({"msg_type":"status"})"));
}

TEST(JsonParser, IntegerKindsFollowTheLiteral)
{
    struct Case {
        const char* text;
        bool uint32, int32;
        unsigned int as_uint;
        int as_int;
        unsigned long as_uint64;
    };
    // A literal with a fraction, such as 1000.0, counts as no integer kind. A getter whose type
    // cannot hold the value writes 0 over the starting 99, so 4294967296 gives 0 as unsigned and
    // signed but is kept as uint64. -0 still counts as both unsigned and signed zero.
    const Case cases[] = {
        {R"({"n":0})", true, true, 0u, 0, 0ul},
        {R"({"n":-1})", false, true, 0u, -1, 0ul},
        {R"({"n":4294967295})", true, false, 4294967295u, 0, 4294967295ul},
        {R"({"n":4294967296})", false, false, 0u, 0, 4294967296ul},
        {R"({"n":1000.0})", false, false, 0u, 0, 0ul},
        {R"({"n":-0})", true, true, 0u, 0, 0ul},
        {R"({"n":-2147483648})", false, true, 0u, std::numeric_limits<int>::min(), 0ul},
        {R"({"n":-2147483649})", false, false, 0u, 0, 0ul},
        {R"({"n":18446744073709551615})", false, false, 0u, 0, 18446744073709551615ul},
        {R"({"n":18446744073709551616})", false, false, 0u, 0, 0ul},
        {R"({"n":"5"})", false, false, 0u, 0, 0ul},
        {R"({"n":null})", false, false, 0u, 0, 0ul},
    };
    for (const auto& c : cases) {
        JsonParser parser;
        ASSERT_TRUE(parser.load_json(c.text));
        EXPECT_EQ(parser.has_member_uint32("n"), c.uint32) << c.text;
        EXPECT_EQ(parser.has_member_int32("n"), c.int32) << c.text;
        unsigned int u = 99;
        int i = 99;
        unsigned long u64 = 99;
        // Each _get_member overload writes its target even when the member does not fit that type,
        // which is why the expected columns hold 0 rather than 99.
        parser._get_member("n", u);
        parser._get_member("n", i);
        parser._get_member("n", u64);
        EXPECT_EQ(u, c.as_uint) << c.text;
        EXPECT_EQ(i, c.as_int) << c.text;
        EXPECT_EQ(u64, c.as_uint64) << c.text;
    }
}

TEST(JsonParser, TypedTestsAndTheFirstOfRepeatedMembers)
{
    JsonParser parser;
    ASSERT_TRUE(parser.load_json(R"({"n":5,"s":"a\u0000b","b":false,"a":[],"d":1,"d":2})"));
    EXPECT_FALSE(parser.has_member_string("n"));
    EXPECT_EQ(parser.get_string("n"), "");
    EXPECT_EQ(parser.get_string("s"), "a"); // up to the first NUL
    EXPECT_TRUE(parser.has_member_bool("b"));
    EXPECT_TRUE(parser.has_member_array("a"));
    EXPECT_FALSE(parser.has_member("N"));
    bool flag = true;
    parser._get_member("b", flag);
    EXPECT_FALSE(flag);
    int first = 0;
    // With two members named d, lookup takes the first, so the value read is 1 and not 2.
    parser._get_member("d", first);
    EXPECT_EQ(first, 1);
}

TEST(JsonParser, ArraysConvertTheirElements)
{
    JsonParser parser;
    ASSERT_TRUE(parser.load_json(R"({"d":[1,-2,2.5,18446744073709551615],"o":{"x":1},"u":[3,4],"s":["a","b"]})"));
    std::vector<double> doubles{9.0};
    parser.get_array("d", doubles);
    // The largest uint64 literal is kept and converted to the nearest double, 2^64, rather than
    // refused.
    EXPECT_EQ(doubles, (std::vector<double>{1.0, -2.0, 2.5, 18446744073709551615.0}));
    // A member that is an object rather than an array leaves the vector empty, dropping the values
    // read just before.
    parser.get_array("o", doubles);
    EXPECT_TRUE(doubles.empty());
    std::vector<unsigned int> uints;
    parser.get_array("u", uints);
    EXPECT_EQ(uints, (std::vector<unsigned int>{3, 4}));
    std::vector<std::string> texts{"old"};
    parser.get_array("s", texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
}

TEST(JsonParser, TextsNestedBeyondTheBoundAreRefusedBeforeTheStackRunsOut)
{
    // Builds depth openers, the inner text, then depth closers; for example nested(2, '[', "1",
    // ']') gives [[1]].
    const auto nested = [](std::size_t depth, char open, const char* inner, char close) {
        std::string text(depth, open);
        text += inner;
        return text + std::string(depth, close);
    };
    constexpr std::size_t bound = QTavrinOS::strict_json::kMaxNestingDepth;
    struct Case {
        std::string text;
        bool loads;
    };
    // Far beyond the bound a parse that recursed once per level would overflow the stack.
    const Case cases[] = {
        {nested(bound, '[', "", ']'), true},
        {nested(bound + 1, '[', "", ']'), false},
        {"{\"a\":" + nested(bound - 1, '[', "1", ']') + "}", true},
        {"{\"a\":" + nested(bound, '[', "1", ']') + "}", false},
        {nested(200000, '[', "", ']'), false},
        {nested(200000, '[', "", ']').substr(0, 200000), false},
    };
    for (const Case& c : cases) {
        JsonParser parser;
        EXPECT_EQ(parser.load_json(c.text.c_str()), c.loads) << c.text.size() << " bytes";
    }

    // The strict step names the fault, and the document keeps its earlier value.
    rapidjson::Document document;
    QTavrinOS::strict_json::parse("{\"kept\":1}", document);
    QTavrinOS::strict_json::ParseFailure failure;
    std::string deep;
    // 300000 unclosed object openings make the text both too deep and cut short, and
    // failure.too_deep shows that the depth check is the one that reports.
    for (int level = 0; level < 300000; ++level) {
        deep += "{\"a\":";
    }
    EXPECT_FALSE(QTavrinOS::strict_json::read(deep.data(), deep.size(), document, &failure));
    EXPECT_TRUE(failure.too_deep);
    // rfind with position 0 is a starts-with test on the message.
    EXPECT_EQ(failure.message().rfind("Arrays and objects nested deeper than 512 levels.", 0), 0u) << failure.message();
    // A failed read must leave the document holding the earlier parse of {"kept":1}.
    EXPECT_TRUE(document.IsObject() && document.HasMember("kept"));
}

TEST(JsonParser, NumbersAreReadToTheNearestDouble)
{
    for (const auto& c : tavrin_test::decimal_texts_within_range()) {
        // The number sits between other members, so its scan must stop exactly at the comma, and
        // the object after it must still load.
        const std::string text = "{\"success\":true,\"x\":" + c.text + ",\"obj\":{\"token\":\"t\"}}";
        JsonParser parser;
        ASSERT_TRUE(parser.load_json(text.c_str())) << c.text.substr(0, 40);
        ASSERT_TRUE(parser.member("x")->IsDouble()) << c.text.substr(0, 40);
        EXPECT_PRED2(same_double, parser.member("x")->GetDouble(), c.value) << c.text.substr(0, 40);
        EXPECT_TRUE(parser.has_member("obj"));

        // Reading in place takes its own path through the parser.
        std::string in_place = text;
        JsonParser direct;
        // load_json_in_place takes a writable buffer, so it is given its own copy, in_place,
        // rather than text.
        ASSERT_TRUE(direct.load_json_in_place(in_place.data())) << c.text.substr(0, 40);
        EXPECT_PRED2(same_double, direct.member("x")->GetDouble(), c.value) << c.text.substr(0, 40);
    }
}

TEST(JsonParser, NumbersBeyondTheLargestDoubleAreRefusedOrInfinite)
{
    // The literals that the parser's own scan finds too big do not load; the
    // others are the infinity of their sign.
    constexpr double inf = std::numeric_limits<double>::infinity();
    // These literals exceed the double range by exponent or by digit count, and the parser's scan
    // rejects them, so the load fails.
    for (const std::string& refused :
         {std::string("[1e400]"), std::string("[-0.1e310]"), "[1" + std::string(400, '0') + "]"}) {
        JsonParser parser;
        EXPECT_FALSE(parser.load_json(refused.c_str())) << refused;
    }
    const struct {
        const char* text;
        double value;
    } infinite[] = {{"[1.7976931348623159e308]", inf}, {"[-1.8e308]", -inf}, {"[18e307]", inf}};
    for (const auto& c : infinite) {
        JsonParser parser;
        ASSERT_TRUE(parser.load_json(c.text)) << c.text;
        EXPECT_EQ(parser.root()[0].GetDouble(), c.value) << c.text;
    }
}
