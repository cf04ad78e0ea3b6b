// The result readers of the cloud client, fed one JSON text: as a whole reply
// (the result message of the channel, or a task-state query reply), as a
// result text inside a reply, and as the bare texts that the list, density
// and fidelity parsers take. A reader may refuse a text by its error code or
// by its designed exceptions; it must never crash, hang or read out of bounds.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../FuzzSupport.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Transport/JsonDocument.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"

namespace {

using QTavrinOS::CountMap;
using QTavrinOS::ProbabilityMap;

/// Runs one reader; the exceptions the readers throw by design end it.
template <typename Read> void attempt(Read&& read)
{
    try {
        read();
    } catch (const std::exception&) {
    }
}

void read_as_reply(QTavrinOS::QTavrinMachineImp& machine, const std::string& text)
{
    JsonMsg::JsonParser reply;
    reply.load_json(text.c_str());
    attempt([&] {
        ProbabilityMap map;
        QTavrinOS::_parser_probability_result(reply, map);
    });
    attempt([&] {
        std::vector<ProbabilityMap> maps;
        QTavrinOS::_parser_probability_result_vec(reply, maps);
    });
    attempt([&] {
        std::vector<CountMap> maps;
        QTavrinOS::_parser_prob_count_result_vec(reply, maps);
    });
    attempt([&] {
        std::string json;
        QTavrinOS::_parser_task_result_json(reply, json);
    });
    attempt([&] {
        std::vector<double> values;
        QTavrinOS::parser_expectation_result_vec(reply, values);
    });
    attempt([&] {
        std::map<std::string, std::complex<double>> amplitudes;
        machine.parser_amplitude_result(reply, amplitudes);
    });
    attempt([&] {
        std::complex<double> amplitude;
        machine.parser_single_amplitude_result(reply, "00", amplitude);
    });
    attempt([&] {
        double value = 0.0;
        machine.parser_expectation_result(reply, value);
    });
}

void read_as_result_text(const std::string& text)
{
    attempt([&] {
        ProbabilityMap map;
        QTavrinOS::parse_task_result(text, map);
    });
    attempt([&] {
        std::vector<ProbabilityMap> maps;
        QTavrinOS::parse_task_result(std::vector<std::string>{text}, maps);
    });
    attempt([&] {
        std::vector<CountMap> maps;
        QTavrinOS::parse_task_result(std::vector<std::string>{text}, maps);
    });
    attempt([&] {
        std::vector<ProbabilityMap> density;
        QTavrinOS::parse_qst_density(text, density);
    });
    attempt([&] {
        double fidelity = 0.0;
        QTavrinOS::parse_qst_fidelity(text, fidelity);
    });
}

/// A reply that carries the text where the result texts stand.
std::string reply_around(const std::string& text)
{
    QTavrinOS::JsonArray texts;
    texts.push_back(text);
    QTavrinOS::JsonObject reply;
    reply.add("errCode", 0).add("taskResult", texts).add("probCount", texts);
    return reply.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tavrin_fuzz::silence_standard_output();
    static QTavrinOS::QTavrinMachineImp machine;
    const std::string text(reinterpret_cast<const char*>(data), size);
    read_as_reply(machine, text);
    read_as_reply(machine, reply_around(text));
    read_as_result_text(text);
    return 0;
}
