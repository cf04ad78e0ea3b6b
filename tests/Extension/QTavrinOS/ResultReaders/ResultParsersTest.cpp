/*
 * Tests the free functions that read result replies and result texts. Some return an ErrorCode and
 * take a loaded JsonParser: they read probability maps, per-program maps, count maps, raw result
 * text and expectations. The parse_task_result overloads read one text or a list and return bool,
 * and two tomography readers take density elements and a fidelity. parse_reply loads a reply and
 * hands it to one reader, and quoted turns a result text into a JSON string value. The tests fix
 * which readers are lenient and which strict, what each keeps on failure, what each prints, and
 * that all round decimal text to the nearest double.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Transport/JsonErrors.h"
#include "support/DecimalTexts.h"

using QTavrinOS::CountMap;
using QTavrinOS::ErrorCode;
using QTavrinOS::ProbabilityMap;
using tavrin_test::same_double;

namespace {

/// A reply whose "taskResult" (or other member) holds the given result texts as JSON strings.
std::string quoted(const std::string& text)
{
    // Backslashes and quotes get a backslash, so {"a":1} becomes "{\"a\":1}".
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

const std::string kBell = R"({"key":["00","11"],"value":[0.5,0.5]})";
// queueTime is a number and totalTime a string; kTimeReport shows the number printed as 12 and the
// string as 0.
const std::string kTimes = R"(,"queueTime":12,"totalTime":"x")";
const std::string kTimeReport = "------------------- get time info ---------------------------\n"
                                "queueTime: 12\ntotalTime: 0\n";

template <typename Parser, typename Out> ErrorCode parse_reply(Parser parser, const std::string& reply, Out& out)
{
    JsonMsg::JsonParser reader;
    reader.load_json(reply.c_str());
    return parser(reader, out);
}

} // namespace

TEST(ProbabilityResultReader, ReadsOneTextOrAnArrayIntoOneMap)
{
    struct Case {
        std::string reply;
        ErrorCode code;
        ProbabilityMap map;
        bool time_report;
    };
    // The first case is one quoted text with times. Next, errCode 35 maps to ERR_CHIP_OFFLINE over
    // an array of two texts, where the second adds nothing because "1" is already present. The
    // rest are an empty array, a taskResult that is neither string nor array, and no taskResult.
    // Last come an array whose second element is a number, which keeps the pairs read before it,
    // and text that is not JSON.
    const Case cases[] = {
        {R"({"taskResult":)" + quoted(kBell) + kTimes + "}",
         ErrorCode::NO_ERROR_FOUND,
         {{"00", 0.5}, {"11", 0.5}},
         true},
        // Capitalised members; integer literals are probabilities too; the first value of a key wins.
        {R"({"errCode":35,"taskResult":[)" + quoted(R"({"Key":["0","0","1"],"Value":[1,0.25,0]})") + "," +
             quoted(R"({"key":["1"],"value":[0.75]})") + "]" + kTimes + "}",
         ErrorCode::ERR_CHIP_OFFLINE,
         {{"0", 1.0}, {"1", 0.0}},
         true},
        {R"({"taskResult":[])" + kTimes + "}", ErrorCode::NO_ERROR_FOUND, {}, true},
        {R"({"taskResult":5})", ErrorCode::JSON_FIELD_ERROR, {}, false},
        {R"({"errCode":2})", ErrorCode::JSON_FIELD_ERROR, {}, false},
        {R"({"taskResult":[)" + quoted(kBell) + ",5]}", ErrorCode::JSON_FIELD_ERROR, {{"00", 0.5}, {"11", 0.5}}, false},
        {R"({"taskResult":"not json"})", ErrorCode::JSON_FIELD_ERROR, {}, false},
        // Fewer values than keys, or a key that is not a string: nothing of that text is taken.
        {R"({"taskResult":)" + quoted(R"({"key":["00","11"],"value":[0.5]})") + "}",
         ErrorCode::JSON_FIELD_ERROR,
         {},
         false},
        {R"({"taskResult":)" + quoted(R"({"key":["00",1],"value":[0.5,0.5]})") + "}",
         ErrorCode::JSON_FIELD_ERROR,
         {},
         false},
    };
    for (const auto& c : cases) {
        ProbabilityMap map;
        // The expected stdout is kTimeReport for the three replies carrying the time members and
        // empty for the rest.
        testing::internal::CaptureStdout();
        EXPECT_EQ(parse_reply(QTavrinOS::_parser_probability_result, c.reply, map), c.code) << c.reply;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.time_report ? kTimeReport : "") << c.reply;
        EXPECT_EQ(map, c.map) << c.reply;
    }
}

TEST(ProbabilityResultReader, PerProgramMapsAndTheTaskErrorLine)
{
    // The two texts are appended as two new maps after the one already in the vector.
    const std::string reply = R"({"errCode":35,"errInfo":"chip offline","taskResult":[)" + quoted(kBell) + "," +
                              quoted(R"({"Key":["1"],"Value":[1.0]})") + "]}";
    std::vector<ProbabilityMap> maps{{{"old", 1.0}}};
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_reply(QTavrinOS::_parser_probability_result_vec, reply, maps), ErrorCode::ERR_CHIP_OFFLINE);
    // errCode and errInfo are printed with no separator between the number and the next label.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Task error! errCode: 35errInfo: chip offline\n");
    const std::vector<ProbabilityMap> expected{{{"old", 1.0}}, {{"00", 0.5}, {"11", 0.5}}, {{"1", 1.0}}};
    EXPECT_EQ(maps, expected);

    std::vector<ProbabilityMap> partial;
    // The second element is a string that is not valid JSON: the first text's map stays and no map
    // is added for the broken one.
    const std::string broken = R"({"taskResult":[)" + quoted(kBell) + R"(,"{oops"]})";
    EXPECT_EQ(parse_reply(QTavrinOS::_parser_probability_result_vec, broken, partial), ErrorCode::JSON_FIELD_ERROR);
    EXPECT_EQ(partial.size(), 1u);
}

TEST(CountResultReader, ReadsOneCountMapPerProgram)
{
    std::vector<CountMap> maps;
    // 3000000000 exceeds a signed 32-bit integer and is still accepted as a count here.
    const std::string reply =
        R"({"errCode":0,"probCount":[)" + quoted(R"({"key":["00","11"],"value":[3000000000,7]})") + "]}";
    EXPECT_EQ(parse_reply(QTavrinOS::_parser_prob_count_result_vec, reply, maps), ErrorCode::NO_ERROR_FOUND);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0], (CountMap{{"00", 3000000000u}, {"11", 7u}}));

    // A negative count and a fraction are both field errors, and no map is appended.
    for (const char* bad : {R"({"key":["0"],"value":[-1]})", R"({"key":["0"],"value":[0.5]})"}) {
        std::vector<CountMap> none;
        const std::string text = R"({"probCount":[)" + quoted(bad) + "]}";
        EXPECT_EQ(parse_reply(QTavrinOS::_parser_prob_count_result_vec, text, none), ErrorCode::JSON_FIELD_ERROR)
            << bad;
        EXPECT_TRUE(none.empty());
    }
}

TEST(RawResultReader, WritesObjectsAndArraysBackCompactly)
{
    const struct {
        const char* reply;
        const char* text;
    } cases[] = {
        {"{ \"a\" : [1, 2.5, \"x\"] }", R"({"a":[1,2.5,"x"]})"},
        {"[ true , null ]", "[true,null]"},
        {"42", ""},
    };
    // Any JSON value is written back without spaces. A bare number gives an empty text, still with
    // no error, and replaces "old".
    for (const auto& c : cases) {
        std::string text = "old";
        EXPECT_EQ(parse_reply(QTavrinOS::_parser_task_result_json, c.reply, text), ErrorCode::NO_ERROR_FOUND);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ExpectationResultReader, TakesPlainDecimalsOnly)
{
    std::vector<double> values{9.0};
    // Only "0.25", "-1.5" and "1" are appended, after the 9.0 already present, and the read
    // reports UNDEFINED_ERROR instead of the reply's code.
    const std::string reply = R"({"errCode":4,"taskResult":["0.25","-1.5","1","1e-3","+0.5",".5","0.5 ","1.0"]})";
    EXPECT_EQ(parse_reply(QTavrinOS::parser_expectation_result_vec, reply, values), ErrorCode::UNDEFINED_ERROR);
    EXPECT_EQ(values, (std::vector<double>{9.0, 0.25, -1.5, 1.0}));

    std::vector<double> clean;
    // The same errCode 4 with every element readable gives BACKEND_CALC_ERROR.
    EXPECT_EQ(parse_reply(QTavrinOS::parser_expectation_result_vec, R"({"errCode":4,"taskResult":["0.5"]})", clean),
              ErrorCode::BACKEND_CALC_ERROR);
    EXPECT_EQ(clean, (std::vector<double>{0.5}));
}

TEST(ExpectationResultReader, HugeNumbersAreFailedReadsNotCrashes)
{
    // 200 KB of digits: a matcher that recursed with the text's length would
    // overflow the stack; 400 digits are beyond a double's range, while 400
    // zeros after the point are a value too small for one: zero.
    const std::string huge = std::string(200000, '7') + ".5";
    const std::string beyond = std::string(400, '9') + ".0";
    const std::string tiny = "0." + std::string(400, '0') + "1";
    std::vector<double> values;
    // The huge text and both signs of beyond are not appended, while later elements still are:
    // tiny becomes 0.0 and the last text its nearest double.
    const std::string reply = "{\"taskResult\":[\"" + huge + "\",\"" + beyond + "\",\"-" + beyond + "\",\"" + tiny +
                              "\",\"12345678901234567890.125\"]}";
    EXPECT_EQ(parse_reply(QTavrinOS::parser_expectation_result_vec, reply, values), ErrorCode::UNDEFINED_ERROR);
    EXPECT_EQ(values, (std::vector<double>{0.0, 12345678901234567890.125}));
}

TEST(ResultTextParsers, TheLenientOneTextParser)
{
    const struct {
        const char* text;
        bool ok;
        ProbabilityMap map;
    } cases[] = {
        {R"({"key":["00","11","00"],"value":[1,0.5,0.25]})", true, {{"00", 1.0}, {"11", 0.5}}},
        {"{}", true, {}},
        {R"({"key":["0"],"value":[0.5,0.5]})", true, {}},
        {R"({"key":[],"value":[]})", true, {}},
        {R"({"Key":["0"],"Value":[1.0]})", true, {}},
        {"not json", false, {}},
    };
    // The lenient reader keeps the first value of a repeated key. A text with no key and value,
    // unequal lengths, empty arrays or capitalised members returns true and adds nothing. Only
    // text that is not JSON returns false.
    for (const auto& c : cases) {
        ProbabilityMap map;
        EXPECT_EQ(QTavrinOS::parse_task_result(std::string(c.text), map), c.ok) << c.text;
        EXPECT_EQ(map, c.map) << c.text;
    }
}

TEST(ResultTextParsers, AppendsToAFilledMapInKeyOrderWhateverTheTextsOrder)
{
    // The service sends its keys in order, but a text out of order, or a map
    // that already holds keys, must still end up as one ordered map.
    ProbabilityMap map{{"10", 9.0}};
    // The existing "10" keeps 9.0 rather than the text's 3.
    EXPECT_TRUE(QTavrinOS::parse_task_result(std::string(R"({"key":["11","00","10","01"],"value":[1,2,3,4]})"), map));
    EXPECT_EQ(map, (ProbabilityMap{{"00", 2.0}, {"01", 4.0}, {"10", 9.0}, {"11", 1.0}}));
}

TEST(ResultTextParsers, TheStrictListParsers)
{
    std::vector<ProbabilityMap> probabilities;
    // One map is appended per text, an empty map for empty arrays.
    EXPECT_TRUE(
        QTavrinOS::parse_task_result(std::vector<std::string>{kBell, R"({"key":[],"value":[]})"}, probabilities));
    EXPECT_EQ(probabilities, (std::vector<ProbabilityMap>{{{"00", 0.5}, {"11", 0.5}}, {}}));

    const struct {
        const char* text;
        bool ok;
    } refused[] = {
        {R"({"key":["0"],"value":[1]})", false}, // integer literal: not a probability
        {R"({"key":["0","1"],"value":[1.0]})", false},
    };
    for (const auto& c : refused) {
        std::vector<ProbabilityMap> maps;
        EXPECT_EQ(QTavrinOS::parse_task_result(std::vector<std::string>{kBell, c.text}, maps), c.ok) << c.text;
        EXPECT_EQ(maps.size(), 1u) << "maps of earlier texts stay";
    }
    // Here a text without key members throws type_mismatch and an unparsable one throws
    // parse_error, rather than returning false.
    EXPECT_THROW(QTavrinOS::parse_task_result(std::vector<std::string>{"{}"}, probabilities), rabbit::type_mismatch);
    EXPECT_THROW(QTavrinOS::parse_task_result(std::vector<std::string>{"{"}, probabilities), rabbit::parse_error);

    std::vector<CountMap> counts;
    // This reader takes 7 but refuses 3000000000 as a count, though _parser_prob_count_result_vec
    // accepted it.
    EXPECT_TRUE(QTavrinOS::parse_task_result(std::vector<std::string>{R"({"key":["0"],"value":[7]})"}, counts));
    EXPECT_EQ(counts, (std::vector<CountMap>{{{"0", 7u}}}));
    EXPECT_FALSE(
        QTavrinOS::parse_task_result(std::vector<std::string>{R"({"key":["0"],"value":[3000000000]})"}, counts));
    // A negative count throws rather than returning false.
    EXPECT_THROW(QTavrinOS::parse_task_result(std::vector<std::string>{R"({"key":["0"],"value":[-1]})"}, counts),
                 rabbit::type_mismatch);
    // Positions are judged in order: a negative count throws before a later wrong type is seen, and after an earlier
    // one.
    EXPECT_THROW(
        QTavrinOS::parse_task_result(std::vector<std::string>{R"({"key":["0","1"],"value":[-1,"x"]})"}, counts),
        rabbit::type_mismatch);
    // With the string first, false comes back before the negative count is reached.
    EXPECT_FALSE(
        QTavrinOS::parse_task_result(std::vector<std::string>{R"({"key":["0","1"],"value":["x",-1]})"}, counts));
}

TEST(TomographyParsers, DensityMatrixElements)
{
    std::vector<ProbabilityMap> density;
    // Each element becomes a map with "r" and "i"; member order inside an element does not matter.
    EXPECT_TRUE(QTavrinOS::parse_qst_density(R"([{"r":0.5,"i":0},{"i":-0.25,"r":1}])", density));
    EXPECT_EQ(density, (std::vector<ProbabilityMap>{{{"r", 0.5}, {"i", 0.0}}, {{"r", 1.0}, {"i", -0.25}}}));

    // Refused: an object, a non-object element, an element without "i", text that is not JSON, and
    // an "r" given as a string.
    const char* refused[] = {"{}", "[1]", R"([{"r":1.0,"i":0.0},{"r":1.0}])", "not json", R"([{"r":"1","i":0}])"};
    for (const char* text : refused) {
        std::vector<ProbabilityMap> maps;
        EXPECT_FALSE(QTavrinOS::parse_qst_density(text, maps)) << text;
    }
    std::vector<ProbabilityMap> partial;
    // Elements read before the refused one stay in the vector.
    EXPECT_FALSE(QTavrinOS::parse_qst_density(R"([{"r":1.0,"i":0.0},{"r":1.0}])", partial));
    EXPECT_EQ(partial.size(), 1u);
}

TEST(TomographyParsers, FidelityText)
{
    double fidelity = -1.0;
    EXPECT_TRUE(QTavrinOS::parse_qst_fidelity("0.987", fidelity));
    EXPECT_EQ(fidelity, 0.987);
    // Leading space and trailing letters are accepted: the number at the start is read.
    EXPECT_TRUE(QTavrinOS::parse_qst_fidelity(" 0.5abc", fidelity));
    EXPECT_EQ(fidelity, 0.5);
    EXPECT_FALSE(QTavrinOS::parse_qst_fidelity("", fidelity));
    // Refused input leaves fidelity at its last value, 0.5.
    EXPECT_FALSE(QTavrinOS::parse_qst_fidelity("1e999", fidelity));
    EXPECT_EQ(fidelity, 0.5);
}

TEST(ResultTextReaders, NumbersAreReadToTheNearestDouble)
{
    // Every supplied text goes through each reader below, and each must give the same nearest
    // double.
    for (const auto& c : tavrin_test::decimal_texts_within_range()) {
        const std::string text = R"({"key":["a"],"value":[)" + c.text + "]}";
        const std::string where = c.text.substr(0, 40);

        ProbabilityMap from_reply;
        testing::internal::CaptureStdout();
        EXPECT_EQ(
            parse_reply(QTavrinOS::_parser_probability_result, R"({"taskResult":)" + quoted(text) + "}", from_reply),
            ErrorCode::NO_ERROR_FOUND)
            << where;
        // Ends the capture started above; the output is dropped.
        testing::internal::GetCapturedStdout();
        ProbabilityMap from_text;
        EXPECT_TRUE(QTavrinOS::parse_task_result(text, from_text)) << where;
        std::vector<ProbabilityMap> from_list;
        EXPECT_TRUE(QTavrinOS::parse_task_result(std::vector<std::string>{text}, from_list)) << where;
        ASSERT_EQ(from_list.size(), 1u) << where;
        for (const ProbabilityMap* map : {&from_reply, &from_text, &from_list[0]}) {
            ASSERT_EQ(map->count("a"), 1u) << where;
            EXPECT_PRED2(same_double, map->at("a"), c.value) << where;
        }

        double fidelity = 7.0;
        EXPECT_TRUE(QTavrinOS::parse_qst_fidelity(c.text, fidelity)) << where;
        EXPECT_PRED2(same_double, fidelity, c.value) << where;
        std::vector<ProbabilityMap> density;
        // The imaginary part -0 compares equal to 0.0.
        EXPECT_TRUE(QTavrinOS::parse_qst_density(R"([{"r":)" + c.text + R"(,"i":-0}])", density)) << where;
        EXPECT_PRED2(same_double, density.at(0).at("r"), c.value) << where;
        EXPECT_EQ(density.at(0).at("i"), 0.0) << where;
        // Texts with an exponent are skipped here, since the expectation reader takes plain
        // decimals only.
        if (c.text.find_first_of("eE") == std::string::npos) {
            std::vector<double> expectations;
            EXPECT_EQ(parse_reply(QTavrinOS::parser_expectation_result_vec,
                                  R"({"taskResult":[)" + quoted(c.text) + "]}", expectations),
                      ErrorCode::NO_ERROR_FOUND)
                << where;
            ASSERT_EQ(expectations.size(), 1u) << where;
            EXPECT_PRED2(same_double, expectations[0], c.value) << where;
        }
    }
}

TEST(ResultTextReaders, ArraysOfDifferentLengthsGiveNoPairs)
{
    // More values than keys, or more keys than values: every reader refuses the text.
    const char* const texts[] = {
        R"({"key":["00","11"],"value":[0.5,0.5,0.25]})",
        R"({"key":["00","11"],"value":[0.5]})",
        R"({"Key":["00"],"Value":[1.0,0.0]})",
        R"({"key":[],"value":[1.0]})",
    };
    for (const char* text : texts) {
        ProbabilityMap map;
        testing::internal::CaptureStdout();
        EXPECT_EQ(parse_reply(QTavrinOS::_parser_probability_result, R"({"taskResult":)" + quoted(text) + "}", map),
                  ErrorCode::JSON_FIELD_ERROR)
            << text;
        // These replies print nothing.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << text;
        EXPECT_TRUE(map.empty()) << text;
        std::vector<ProbabilityMap> maps;
        EXPECT_EQ(
            parse_reply(QTavrinOS::_parser_probability_result_vec, R"({"taskResult":[)" + quoted(text) + "]}", maps),
            ErrorCode::JSON_FIELD_ERROR)
            << text;
        EXPECT_TRUE(maps.empty()) << text;
        // The lenient reader returns true for these texts but adds no pairs.
        EXPECT_TRUE(QTavrinOS::parse_task_result(std::string(text), map)) << text;
        EXPECT_TRUE(map.empty()) << text;
    }
    // No keys and no values: an empty map, not a fault.
    for (const char* empty : {R"({"key":[]})", R"({"key":[],"value":[]})"}) {
        std::vector<ProbabilityMap> maps;
        EXPECT_EQ(
            parse_reply(QTavrinOS::_parser_probability_result_vec, R"({"taskResult":[)" + quoted(empty) + "]}", maps),
            ErrorCode::NO_ERROR_FOUND)
            << empty;
        EXPECT_EQ(maps, std::vector<ProbabilityMap>(1)) << empty;
    }
    std::vector<CountMap> counts;
    // Unequal lengths are refused for counts as well, and nothing is appended.
    const std::string more_counts = R"({"probCount":[)" + quoted(R"({"key":["0"],"value":[3,4]})") + "]}";
    EXPECT_EQ(parse_reply(QTavrinOS::_parser_prob_count_result_vec, more_counts, counts), ErrorCode::JSON_FIELD_ERROR);
    EXPECT_TRUE(counts.empty());
    std::vector<ProbabilityMap> listed;
    // The strict list reader returns false for the first text and appends nothing.
    EXPECT_FALSE(QTavrinOS::parse_task_result(std::vector<std::string>{texts[0]}, listed));
    EXPECT_TRUE(listed.empty());
}
