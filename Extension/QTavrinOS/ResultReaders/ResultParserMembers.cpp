// The result readers as members of the backend and of the service, for
// callers (the Python binding among them) that hold a service object.
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Service/QTavrinService.h"

namespace QTavrinOS {

bool QTavrinBackend::parse_task_result(const std::string& result_str, std::map<std::string, double>& result)
{
    // The QTavrinOS qualification is needed: inside a member, the unqualified name would find
    // these member overloads instead of the free reader. That reader returns false only when the
    // text does not parse; a text without matching "key"/"value" arrays of strings and numbers
    // returns true and adds nothing, and keys already in `result` keep their values.
    return QTavrinOS::parse_task_result(result_str, result);
}

// Texts are read in order, one appended map each; the first pair of mismatched length or kind
// returns false, keeping the maps of earlier texts.
bool QTavrinBackend::parse_task_result(const std::vector<std::string>& result_str,
                                       std::vector<std::map<std::string, double>>& result)
{
    return QTavrinOS::parse_task_result(result_str, result);
}

bool QTavrinBackend::parse_task_result(const std::vector<std::string>& result_str,
                                       std::vector<std::map<std::string, size_t>>& result)
{
    // A negative count is not refused with false: it throws rabbit::type_mismatch.
    return QTavrinOS::parse_task_result(result_str, result);
}

ErrorCode QTavrinBackend::parser_probability_result(JsonMsg::JsonParser& reply,
                                                    std::vector<std::map<std::string, double>>& result)
{
    // One map per "taskResult" text; a read fault's code takes precedence over the reply's
    // "errCode".
    return _parser_probability_result_vec(reply, result);
}

ErrorCode QTavrinBackend::parser_expectation_result(JsonMsg::JsonParser& reply, std::vector<double>& result)
{
    // A text that is not a plain -?digits.digits decimal sets UNDEFINED_ERROR, but the texts after
    // it are still read.
    return parser_expectation_result_vec(reply, result);
}

bool QTavrinBackend::parse_qst_density(const std::string& text, std::vector<std::map<std::string, double>>& result)
{
    // Elements are appended to `result` without clearing it; on a fault, those already appended
    // stay and false is returned.
    return QTavrinOS::parse_qst_density(text, result);
}

bool QTavrinBackend::parse_qst_fidelity(const std::string& text, double& result)
{
    // On failure, `result` keeps its earlier value.
    return QTavrinOS::parse_qst_fidelity(text, result);
}

} // namespace QTavrinOS

namespace Zorvex3 {

bool QTavrinService::parse_task_result(const std::string& result_str, std::map<std::string, double>& result)
{
    // Every service reader needs `m_tavrin_backend` set.
    return m_tavrin_backend->parse_task_result(result_str, result);
}

bool QTavrinService::parse_task_result(const std::vector<std::string>& result_str, std::vector<ProbResult>& result)
{
    return m_tavrin_backend->parse_task_result(result_str, result);
}

bool QTavrinService::parse_task_result(const std::vector<std::string>& result_str, std::vector<CountResult>& result)
{
    return m_tavrin_backend->parse_task_result(result_str, result);
}

QTavrinOS::ErrorCode QTavrinService::parser_probability_result(const std::string& json_str,
                                                               std::vector<ProbResult>& result)
{
    JsonMsg::JsonParser reply;
    reply.load_json(json_str.c_str());
    return m_tavrin_backend->parser_probability_result(reply, result);
}

QTavrinOS::ErrorCode QTavrinService::parser_expectation_result(const std::string& json_str, std::vector<double>& result)
{
    JsonMsg::JsonParser reply;
    reply.load_json(json_str.c_str());
    return m_tavrin_backend->parser_expectation_result(reply, result);
}

bool QTavrinService::parse_qst_density(const std::string& text, std::vector<ProbResult>& result)
{
    return m_tavrin_backend->parse_qst_density(text, result);
}

bool QTavrinService::parse_qst_fidelity(const std::string& text, double& result)
{
    return m_tavrin_backend->parse_qst_fidelity(text, result);
}

} // namespace Zorvex3
