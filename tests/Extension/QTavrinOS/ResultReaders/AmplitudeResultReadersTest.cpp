/*
 * Feeds JSON messages through a JsonParser to QTavrinMachineImp's result readers. taskResult is
 * one JSON text or an array of them, each with parallel Key, ValueReal and ValueImag arrays. A
 * nonzero errCode becomes an error code before taskResult is read, and malformed texts surface as
 * exceptions from the JSON library.
 */
#include <complex>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "QTavrinOS/Transport/JsonErrors.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"

using QTavrinOS::ErrorCode;
using Amplitudes = std::map<std::string, std::complex<double>>;

namespace {

// Escapes only double quotes, which is enough to embed these backslash-free JSON texts as a JSON
// string value.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

class AmplitudeReaders : public ::testing::Test {
protected:
    // Loads message into a fresh parser and returns the amplitude reader's code.
    ErrorCode amplitudes(const std::string& message, Amplitudes& out)
    {
        JsonMsg::JsonParser reader;
        reader.load_json(message.c_str());
        return machine.parser_amplitude_result(reader, out);
    }

    QTavrinOS::QTavrinMachineImp machine;
};

const std::string kTwo = R"({"Key":["00","11"],"ValueReal":[0.5,0.0],"ValueImag":[0.0,-0.5]})";

} // namespace

TEST_F(AmplitudeReaders, ReadAmplitudeTextsIntoTheMap)
{
    struct Case {
        std::string message;
        ErrorCode code;
        Amplitudes map;
    };
    // errCode 5 yields ERR_TASK_BUF_OVERFLOW with an empty map; an empty taskResult array, or no
    // taskResult at all, yields success with no entries.
    const Case cases[] = {
        {R"({"taskResult":)" + quoted(kTwo) + "}", ErrorCode::NO_ERROR_FOUND, {{"00", {0.5, 0}}, {"11", {0, -0.5}}}},
        {R"({"errCode":5,"taskResult":)" + quoted(kTwo) + "}", ErrorCode::ERR_TASK_BUF_OVERFLOW, {}},
        // The first value of a label stays; values beyond the labels are ignored.
        {R"({"taskResult":[)" + quoted(R"({"Key":["00"],"ValueReal":[1.0,2.0,3.0],"ValueImag":[0.0,0.0,0.0]})") + "," +
             quoted(kTwo) + "]}",
         ErrorCode::NO_ERROR_FOUND,
         {{"00", {1, 0}}, {"11", {0, -0.5}}}},
        {R"({"taskResult":[]})", ErrorCode::NO_ERROR_FOUND, {}},
        {R"({"errCode":0})", ErrorCode::NO_ERROR_FOUND, {}},
    };
    for (const auto& c : cases) {
        Amplitudes map;
        EXPECT_EQ(amplitudes(c.message, map), c.code) << c.message;
        EXPECT_EQ(map, c.map) << c.message;
    }
}

TEST_F(AmplitudeReaders, MalformedTextsThrowAfterTheEntriesBeforeTheFault)
{
    Amplitudes map;
    const auto short_imag = R"({"Key":["0","1"],"ValueReal":[0.5,0.5],"ValueImag":[0.0]})";
    // The first label is inserted before the missing second imaginary part throws, so the map
    // keeps one entry.
    EXPECT_THROW(amplitudes(R"({"taskResult":)" + quoted(short_imag) + "}", map), std::out_of_range);
    EXPECT_EQ(map, (Amplitudes{{"0", {0.5, 0}}}));

    const auto integer_form = R"({"Key":["0","1"],"ValueReal":[1,0],"ValueImag":[0.0,0.0]})";
    // Integer values do not read as doubles, a text that is not JSON fails to parse, and an array
    // item that is not a text is a type mismatch.
    EXPECT_THROW(amplitudes(R"({"taskResult":)" + quoted(integer_form) + "}", map), rabbit::type_mismatch);
    EXPECT_THROW(amplitudes(R"({"taskResult":"{"})", map), rabbit::parse_error);
    EXPECT_THROW(amplitudes(R"({"taskResult":[5]})", map), rabbit::type_mismatch);
}

TEST_F(AmplitudeReaders, SingleAmplitudeMatchesTheLabelExactly)
{
    JsonMsg::JsonParser reader;
    const std::string message =
        R"({"taskResult":)" + quoted(R"({"Key":["ab"],"ValueReal":[0.5],"ValueImag":[0.25]})") + "}";
    reader.load_json(message.c_str());
    std::complex<double> amplitude{9, 9};
    // Labels compare case-sensitively; with no match the call still succeeds and leaves the
    // amplitude untouched.
    EXPECT_EQ(machine.parser_single_amplitude_result(reader, "AB", amplitude), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(amplitude, std::complex<double>(9, 9));
    EXPECT_EQ(machine.parser_single_amplitude_result(reader, "ab", amplitude), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(amplitude, std::complex<double>(0.5, 0.25));
}

TEST_F(AmplitudeReaders, ExpectationValue)
{
    const auto read = [this](const std::string& result_text, double& value) {
        JsonMsg::JsonParser reader;
        const std::string message = R"({"errCode":0,"taskResult":)" + quoted(result_text) + "}";
        reader.load_json(message.c_str());
        return machine.parser_expectation_result(reader, value);
    };
    double value = -1.0;
    // Only ResultType 4 is read. Any other type gives JSON_FIELD_ERROR without touching value, and
    // an integer Value or a missing ResultType throws.
    EXPECT_EQ(read(R"({"ResultType":4,"Value":0.25})", value), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(read(R"({"ResultType":3,"Value":0.5})", value), ErrorCode::JSON_FIELD_ERROR);
    EXPECT_EQ(value, 0.25);
    EXPECT_THROW(read(R"({"ResultType":4,"Value":1})", value), rabbit::type_mismatch);
    EXPECT_THROW(read(R"({"Value":0.5})", value), rabbit::type_mismatch);

    JsonMsg::JsonParser failed;
    failed.load_json(R"({"errCode":24,"taskResult":"not read"})");
    // The nonzero errCode maps to its code before taskResult is parsed, so the non-JSON text
    // throws nothing and value stays.
    EXPECT_EQ(machine.parser_expectation_result(failed, value), ErrorCode::CLUSTER_SIMULATE_CALC_ERR);
    EXPECT_EQ(value, 0.25);
}
