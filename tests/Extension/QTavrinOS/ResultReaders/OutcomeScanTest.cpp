/*
 * Tests a scanner for one common outcome shape: an object with only a "key" array of strings and a
 * "value" array of numbers. The scanner is driven two ways: through scan_outcomes into a
 * ScannedOutcomes, or pair by pair through OutcomeScan::next. Any other text makes the scan return
 * false, which these tests read as handing the text to the full document reading. A pair-by-pair
 * scan hands out pairs before the rest of the text is checked, so complete() must be asked once
 * next() returns false.
 */
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QTavrinOS/ResultReaders/OutcomeScan.h"
#include "support/DecimalTexts.h"

namespace {

using QTavrinOS::OutcomeKind;
using QTavrinOS::OutcomeScan;
using QTavrinOS::scan_outcomes;
using QTavrinOS::ScannedOutcomes;

} // namespace

TEST(OutcomeScan, ReadsTheCommonShapeInEitherMemberOrder)
{
    // Keys are compared as strings and values with exact equality, so a value off by one unit in
    // the last place fails.
    struct Case {
        const char* text;
        std::vector<std::string> keys;
        std::vector<double> values;
    };
    // The member order does not matter and pairs keep array order. The second case also covers
    // stray whitespace and exponents in both letter cases. The last case shows that an integer
    // literal is read as a probability when strict is not asked for.
    const Case cases[] = {
        {R"({"key":["01","00"],"value":[0.25,0.75]})", {"01", "00"}, {0.25, 0.75}},
        {" {\n\t\"value\" : [ 1e-5 , -2.5E+2 ] , \"key\" : [ \"a\" , \"\xc3\xa9\" ] }\r\n",
         {"a", "\xc3\xa9"},
         {1e-5, -250.0}},
        // correctly rounded, as the interpreter reads it: 0.1 + 0.2 in binary
        {R"({"key":["0"],"value":[0.30000000000000004]})", {"0"}, {0.1 + 0.2}},
        {R"({"key":["0"],"value":[3]})", {"0"}, {3.0}},
    };
    for (const Case& c : cases) {
        ScannedOutcomes scanned;
        // ASSERT ends the case on a failed scan, so size() and the index loop never run on it.
        ASSERT_TRUE(scan_outcomes(c.text, OutcomeKind::probability, scanned)) << c.text;
        ASSERT_EQ(scanned.size(), c.keys.size()) << c.text;
        for (std::size_t i = 0; i < scanned.size(); ++i) {
            EXPECT_EQ(scanned.key(i), c.keys[i]) << c.text;
            // Exact equality here: -2.5E+2 must come out as -250.0 and 1e-5 as the double nearest
            // to it.
            EXPECT_EQ(scanned.probability(i), c.values[i]) << c.text;
        }
    }
}

TEST(OutcomeScan, LeavesEveryOtherTextToTheDocumentReading)
{
    struct Case {
        const char* text;
        OutcomeKind kind;
        bool strict;
    };
    // Each text leaves the accepted shape in some way. The cases cover an escape in a key, an
    // extra or repeated member, arrays of unequal or zero length, and a string value. They also
    // cover a leading zero, a bare point, a number beyond a double, trailing text and a missing
    // brace. For counts there is a fraction, a negative and 2147483648; last come a top-level
    // array and empty text.
    const Case cases[] = {
        {R"({"key":["a\"b"],"value":[0.5]})", OutcomeKind::probability, false},    // an escape
        {R"({"key":["a"],"value":[0.5],"x":1})", OutcomeKind::probability, false}, // another member
        {R"({"key":["a"],"key":["b"],"value":[0.5]})", OutcomeKind::probability, false},
        {R"({"key":["a","b"],"value":[0.5]})", OutcomeKind::probability, false}, // lengths differ
        {R"({"key":["a"],"value":[0.5,0.5]})", OutcomeKind::probability, false},
        {R"({"value":[0.5,0.5],"key":["a"]})", OutcomeKind::probability, false},
        {R"({"value":[0.5],"key":["a\u0062"]})", OutcomeKind::probability, false},
        {R"({"value":[0.5],"value":[0.5]})", OutcomeKind::probability, false},
        {R"({"key":[],"value":[]})", OutcomeKind::probability, false},
        {R"({"key":["a"],"value":["0.5"]})", OutcomeKind::probability, false},
        {R"({"key":["a"],"value":[01]})", OutcomeKind::probability, false}, // no JSON number
        {R"({"key":["a"],"value":[.5]})", OutcomeKind::probability, false},
        {R"({"key":["a"],"value":[1e999]})", OutcomeKind::probability, false}, // beyond a double
        {R"({"key":["a"],"value":[0.5]} x)", OutcomeKind::probability, false},
        {R"({"key":["a"],"value":[0.5])", OutcomeKind::probability, false},
        {R"({"key":["a"],"value":[1]})", OutcomeKind::probability, true}, // strict wants a fraction
        {R"({"key":["a"],"value":[1.0]})", OutcomeKind::count, false},
        {R"({"key":["a"],"value":[-1]})", OutcomeKind::count, false},
        {R"({"key":["a"],"value":[2147483648]})", OutcomeKind::count, false}, // beyond 32 bits
        {"[1,2]", OutcomeKind::probability, false},
        {"", OutcomeKind::probability, false},
    };
    for (const Case& c : cases) {
        ScannedOutcomes scanned;
        // Only the false result is checked; what scanned holds after a refusal is not.
        EXPECT_FALSE(scan_outcomes(c.text, c.kind, scanned, c.strict)) << c.text;
    }
    ScannedOutcomes counts;
    // 2147483647 is the largest signed 32-bit value, one below the refused 2147483648, and strict
    // accepts integer literals as counts.
    ASSERT_TRUE(scan_outcomes(R"({"key":["a","b"],"value":[0,2147483647]})", OutcomeKind::count, counts, true));
    EXPECT_EQ(counts.count(0), 0u);
    EXPECT_EQ(counts.count(1), 2147483647u);
}

TEST(OutcomeScan, HandsOverPairsAsItReadsAndCompletesOnlyOnAWholeText)
{
    // A reader builds its result from the pairs as they come: a fault after
    // them must still leave the scan incomplete, whichever array holds it.
    const char* const late_faults[] = {
        R"({"key":["a","b","c"],"value":[0.5,0.25,"x"]})",
        R"({"value":[0.5,0.25,0.125],"key":["a","b",3]})",
        R"({"key":["a","b"],"value":[0.5,0.25,0.125]})",
        R"({"key":["a","b"],"value":[0.5,0.25]} [])",
    };
    // Each text holds a defect after its first pair: a string among values, a number among keys,
    // an extra value, or text after the object. The first pair ("a", 0.5) must still come out.
    for (const char* text : late_faults) {
        OutcomeScan scan(text, OutcomeKind::probability);
        std::string_view key;
        double number = 0.0;
        ASSERT_TRUE(scan.next(key, number)) << text;
        EXPECT_EQ(key, "a") << text;
        EXPECT_EQ(number, 0.5) << text;
        // Drains the scan; how many pairs come before the defect is not checked.
        while (scan.next(key, number)) {
        }
        // complete() stays false, and next() keeps returning false after it once has.
        EXPECT_FALSE(scan.complete()) << text;
        EXPECT_FALSE(scan.next(key, number)) << text;
    }
    // With the value array first, pairs still match by index: "b" with 0.5, then "a" with 0.25, in
    // array order rather than key order.
    OutcomeScan whole(R"({"value":[0.5,0.25],"key":["b","a"]})", OutcomeKind::probability);
    std::vector<std::pair<std::string_view, double>> pairs;
    std::string_view key;
    double number = 0.0;
    while (whole.next(key, number)) {
        pairs.emplace_back(key, number);
    }
    EXPECT_TRUE(whole.complete());
    const std::vector<std::pair<std::string_view, double>> expected{{"b", 0.5}, {"a", 0.25}};
    EXPECT_EQ(pairs, expected);
}

TEST(OutcomeScan, ReadsNumbersToTheNearestDouble)
{
    // Each supplied text comes with the double it should round to, and each must pass the strict
    // reading.
    for (const auto& c : tavrin_test::decimal_texts_within_range()) {
        const std::string text = R"({"key":["a"],"value":[)" + c.text + "]}";
        ScannedOutcomes scanned;
        // Only the first 40 characters are shown on failure, since some supplied texts are long.
        ASSERT_TRUE(scan_outcomes(text, OutcomeKind::probability, scanned, true)) << c.text.substr(0, 40);
        EXPECT_PRED2(tavrin_test::same_double, scanned.probability(0), c.value) << c.text.substr(0, 40);
    }
    ScannedOutcomes zeros;
    // -0 is accepted without strict. Under ==, negative zero equals 0.0, so its sign is not
    // checked here.
    ASSERT_TRUE(scan_outcomes(R"({"key":["a"],"value":[-0]})", OutcomeKind::probability, zeros));
    EXPECT_EQ(zeros.probability(0), 0.0);
}
