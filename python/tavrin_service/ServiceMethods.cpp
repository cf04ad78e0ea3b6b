// The class QTavrinServiceBase: its two constructors and its method table, in
// registration order. The order is part of the interface: a call tries the
// overloads of one name in this order (first without, then with implicit
// conversions), so for example `run` tries one program, one IR text, a list of
// programs, a list of IR texts, then a list of programs with a configuration.
#include "ModuleRegistration.h"
#include "OutcomeDicts.h"
#include "ParameterGroups.h"
#include "ResultLists.h"

#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/Service/QTavrinService.h"

#include <pybind11/stl.h>

namespace tavrin_binding {

namespace {

using Zorvex3::QProg;
using Programs = std::vector<QProg>;
using Texts = std::vector<std::string>;
using Qubits = std::vector<unsigned int>;
using ProbabilityMap = std::map<std::string, double>;
using CountMap = std::map<std::string, size_t>;
using ServiceClass = py::class_<Service>;

// Member signatures shared by the overloads of one name; First is the program,
// IR text or list of either.
template <typename Result, typename First>
using RunMember = Result (Service::*)(First, int, const std::string&, bool, bool, bool, const Qubits&,
                                      const std::string&, int);
// Same shape as RunMember with one bool fewer before the qubit list; the four
// real_chip_measure_prob_count overloads below use it, with count maps as results.
template <typename Result, typename First>
using CountRunMember = Result (Service::*)(First, int, const std::string&, bool, bool, const Qubits&,
                                           const std::string&, int);
// Always returns a text; unlike RunMember it has a fourth bool after the qubit list, which the
// async_run registrations name is_prob_counts with a default of true.
template <typename First>
using AsyncRunMember = std::string (Service::*)(First, int, const std::string&, bool, bool, bool, const Qubits&, bool,
                                                const std::string&, int);
// Result is double for real_chip_expectation and a text for async_real_chip_expectation and
// build_expectation_task_msg, so one alias covers the three members; the last text parameter is
// the one registered as describe or task_describe with an empty default.
template <typename Result>
using ExpectationMember = Result (Service::*)(const QProg&, const std::string&, const Qubits&, int, const std::string&,
                                              bool, bool, bool, const Qubits&, const std::string&);
using MeasureTaskMsgMember = std::string (Service::*)(const Programs&, int, const std::string&, bool, bool, bool,
                                                      const Qubits&, const std::string&, int, int);
using MeasureTaskProtoMsgMember = std::string (Service::*)(int, const std::string&, bool, bool, bool, const Qubits&,
                                                           const std::string&, int, int);
using QstTaskMsgMember = std::string (Service::*)(const QProg&, int, const std::string&, bool, bool, bool,
                                                  const Qubits&, const std::string&);
using ConfiguredRunMember = std::string (Service::*)(const Programs&, const std::string&);
using TextMember = std::string (Service::*)(const std::string&);

// Carried by measure_task_msg_params, so build_task_msg and build_task_proto_msg show the same
// docstring.
constexpr const char* measure_task_msg_doc =
    "Build the message body of a real-chip measurement task in the native layer.";
// Passed as the last item of the final group of build_expectation_task_msg, after task_describe.
constexpr const char* expectation_task_msg_doc = "The native layer builds the body of an expectation task.";
// Docstring of build_qst_task_msg, passed after its task_describe argument.
constexpr const char* qst_task_msg_doc = "Native layer builds the message body of an ordinary tomography task";
// Shared by real_chip_expectation and async_real_chip_expectation.
constexpr const char* deprecated_doc = "deprecated, use request instead.";
// Docstring of parse_task_result, the single-dict parser.
constexpr const char* parse_task_result_doc = "Parse result str to map<string, double>\n"
                                              "Args:\n"
                                              "    result_str: Taeget result string\n"
                                              "\n"
                                              "Returns:\n"
                                              "    dict: map<string, double>\n"
                                              "Raises:\n"
                                              "    none\n";
// Shared by parse_probability_result and parse_prob_counts_result, which both take result_str and
// return a list.
constexpr const char* parse_result_list_doc = "Parse result str to map<string, double>\n"
                                              "Args:\n"
                                              "    result_str: Taeget result string\n"
                                              "\n"
                                              "Returns:\n"
                                              "    array: vector<map<string, double>>\n"
                                              "Raises:\n"
                                              "    none\n";
// Only the one-argument query_result overload carries this; the overload with is_save has no
// docstring.
constexpr const char* query_result_doc = "Query Task State by task_id\n"
                                         "Args:\n"
                                         "    task_id: Taeget task id, got by async_run\n"
                                         "\n"
                                         "Returns:\n"
                                         "    string: task state: 2: Running; 3: Finished; 4: Failed\n"
                                         "    string: task result string\n"
                                         "Raises:\n"
                                         "    none\n";
// query_task_state_vec is bound to the same dispatcher as query_result, so it returns the same
// four-element list; only this docstring tells them apart.
constexpr const char* query_task_state_vec_doc = "Query Task State by task_id\n"
                                                 "Args:\n"
                                                 "    task_id: Taeget task id, got by async_run\n"
                                                 "\n"
                                                 "Returns:\n"
                                                 "    string: task state: 2: Running; 3: Finished; 4: Failed\n"
                                                 "    array: task result array\n"
                                                 "Raises:\n"
                                                 "    none\n";
// Docstring of query_compile_prog, passed after its without_compensate argument.
constexpr const char* query_compile_prog_doc = "Query Task compile prog by task_id\n"
                                               "Args:\n"
                                               "    without_compensate: whether return the prog without angle "
                                               "compensate\n"
                                               "\n"
                                               "Returns:\n"
                                               "    bool: whether find compile prog success\n"
                                               "Raises:\n"
                                               "    none\n";

/// Registers one method; the texts in its result reach Python with the bytes
/// that are not UTF-8 replaced.
template <typename Func, typename... Groups>
void add_service_method(ServiceClass& cls, const char* name, Func&& func, Groups&&... groups)
{
    // replacing_text turns a member with a non-void result into a lambda taking the Service first
    // and wrapping the result in ReplacedText, so its texts reach Python with undecodable bytes
    // replaced; void members and the dispatchers, which build their own lists, pass through
    // unchanged, and the argument groups are forwarded as given.
    add_method(cls, name, replacing_text(std::forward<Func>(func)), std::forward<Groups>(groups)...);
}

// Nine names matching the nine parameters of MeasureTaskProtoMsgMember (shot int, chip_id text,
// three bools, specified_block qubits, task_describe text, point_lable and priority ints);
// build_task_msg puts prog in front of them for the extra list-of-programs parameter of
// MeasureTaskMsgMember.
auto measure_task_msg_params()
{
    // None of these names has a default, so every one of them must be passed, positionally or by
    // keyword.
    return params(py::arg("shot"), py::arg("chip_id"), py::arg("is_amend"), py::arg("is_mapping"),
                  py::arg("is_optimization"), py::arg("specified_block"), py::arg("task_describe"),
                  py::arg("point_lable"), py::arg("priority"), measure_task_msg_doc);
}

// pybind11 tries these in order: QTavrinServiceBase(url, False, key) has three arguments and
// matches the first, while QTavrinServiceBase(url, False, "user", "pw") or keywords username and
// password only match the second.
void add_constructors(ServiceClass& cls)
{
    // api_key, username and password have no default although they follow
    // log_cout: they are given after an explicit log_cout or by keyword.
    cls.def(py::init<std::string, bool, const std::string&>(), py::arg("url"), py::arg("log_cout") = false,
            py::arg("api_key"));
    // Told apart from the first only by argument count or by the keywords username and password.
    cls.def(py::init<std::string, bool, const std::string&, const std::string&>(), py::arg("url"),
            py::arg("log_cout") = false, py::arg("username"), py::arg("password"));
}

// Configuration and message-building methods; each returns the member's own result, with texts
// replaced where they are not UTF-8.
void add_setup_and_task_body_methods(ServiceClass& cls)
{
    // Neither url nor log_cout has a default here, unlike in the constructors.
    add_service_method(cls, "init_config", &Service::init_config, params(py::arg("url"), py::arg("log_cout")));
    add_service_method(cls, "get_token", &Service::get_token, params(py::arg("rep_json")));
    add_service_method(cls, "build_init_msg", &Service::build_init_msg, params(py::arg("api_key")));
    // The cast picks the build_measure_task_msg overload taking a list of programs, so prog here
    // is a Python list of programs followed by the nine measurement parameters.
    add_service_method(cls, "build_task_msg", static_cast<MeasureTaskMsgMember>(&Service::build_measure_task_msg),
                       params(py::arg("prog")), measure_task_msg_params());
    // The int shot overload is registered first: run_simulator(prog, 1000) binds here, while a
    // list of qubits fails the int conversion and falls through to the qubit_vec overload below.
    add_service_method(cls, "run_simulator", py::overload_cast<QProg&, int>(&Service::run_simulator),
                       params(py::arg("prog"), py::arg("shot"),
                              "Run a quantum program with given number of shots and return measure result."));
    add_service_method(cls, "run_simulator", py::overload_cast<QProg&, std::vector<size_t>>(&Service::run_simulator),
                       params(py::arg("prog"), py::arg("qubit_vec"),
                              "Run a quantum program measuring only specified qubits, return pmeasure result."));
    // Takes no program at all, only the nine measurement parameters.
    add_service_method(cls, "build_task_proto_msg",
                       static_cast<MeasureTaskProtoMsgMember>(&Service::build_measure_task_proto_msg),
                       measure_task_msg_params());
    // task_describe names the final text parameter of ExpectationMember and defaults to an empty
    // text, so callers may leave it out.
    add_service_method(cls, "build_expectation_task_msg",
                       static_cast<ExpectationMember<std::string>>(&Service::build_expectation_task_msg),
                       expectation_params(),
                       params(py::arg_v("task_describe", std::string()), expectation_task_msg_doc));
    // The program comes first, task_describe last with an empty default, and the shared
    // task_params group names the parameters between them.
    add_service_method(cls, "build_qst_task_msg", static_cast<QstTaskMsgMember>(&Service::build_qst_task_msg),
                       params(py::arg("prog")), task_params(),
                       params(py::arg_v("task_describe", std::string()), qst_task_msg_doc));
    // The TextMember cast selects the build_query_msg overload taking a single text.
    add_service_method(cls, "build_query_msg", static_cast<TextMember>(&Service::build_query_msg),
                       params(py::arg("task_id")));
}

// Receiving and parsing methods, all bound to dispatchers or members that take texts and return
// converted results.
void add_receive_and_parse_methods(ServiceClass& cls)
{
    // Returns [received flag, result text] from tcp_recv_list rather than the member's bool alone,
    // because the text is an out-parameter.
    add_service_method(cls, "tcp_recv", &tcp_recv_list, params(py::arg("ip"), py::arg("port"), py::arg("task_id")));
    // The result parsers' C++ maps are not needed here: their dicts are built from the parsed texts.
    add_service_method(cls, "parser_sync_result", &result_message_dicts, params(py::arg("json_str")));
    // The values come back wrapped in a one-element list, as expectation_values_list builds it.
    add_service_method(cls, "parser_expectation_result", &expectation_values_list,
                       params(py::arg("json_str"), "deprecated, use Python's json lib."));
    // Takes one result text and returns one dict.
    add_service_method(cls, "parse_task_result", &probability_dict,
                       params(py::arg("result_str"), parse_task_result_doc));
    add_service_method(cls, "parse_probability_result", &probability_dicts,
                       params(py::arg("result_str"), parse_result_list_doc));
    add_service_method(cls, "parse_prob_counts_result", &count_dicts,
                       params(py::arg("result_str"), parse_result_list_doc));
    // An empty params() group: version takes no arguments.
    add_service_method(cls, "output_version", &Service::version, params());
}

// Expectation methods: a blocking one returning a float, an asynchronous one returning a text, and
// the getter for the asynchronous result.
void add_expectation_methods(ServiceClass& cls)
{
    // Returns the double result of the member directly; describe defaults to an empty text.
    add_service_method(cls, "real_chip_expectation",
                       static_cast<ExpectationMember<double>>(&Service::real_chip_expectation), expectation_params(),
                       params(py::arg_v("describe", std::string()), deprecated_doc));
    // Same parameters as real_chip_expectation, with a text result instead of a float.
    add_service_method(cls, "async_real_chip_expectation",
                       static_cast<ExpectationMember<std::string>>(&Service::async_real_chip_expectation),
                       expectation_params(), params(py::arg_v("describe", std::string()), deprecated_doc));
    // The lambda binds the getter so Python passes only task_id; if the member returns without
    // writing, the list still holds 0.0 and UNDEFINED_ERROR.
    add_service_method(
        cls, "get_expectation_result",
        [](Service& service, const std::string& task_id) {
            return value_getter_list(service, task_id, &Service::get_expectation_result);
        },
        params(py::arg("task_id")));
}

// The run overloads, in the order calls try them.
void add_run_methods(ServiceClass& cls)
{
    // One program gives one dict of probabilities.
    add_service_method(cls, "run", static_cast<RunMember<ProbabilityMap, const QProg&>>(&Service::run),
                       params(py::arg("prog")), task_params(), tail_params());
    // A Python str fails the program conversion of the overload above and binds here as an IR
    // text.
    add_service_method(cls, "run", static_cast<RunMember<ProbabilityMap, const std::string&>>(&Service::run),
                       params(py::arg("ir")), task_params(), tail_params());
    // A list of programs gives a list of dicts; a list of texts fails this conversion and reaches
    // the next overload.
    add_service_method(cls, "run", static_cast<RunMember<ProbabilityMaps, const Programs&>>(&Service::run),
                       params(py::arg("prog")), task_params(), tail_params());
    add_service_method(cls, "run", static_cast<RunMember<ProbabilityMaps, const Texts&>>(&Service::run),
                       params(py::arg("ir")), task_params(), tail_params());
    // Only two parameters and no defaults: it binds when config_str is given, because a text
    // cannot fill the int parameter the earlier overloads expect in second place.
    add_service_method(cls, "run", static_cast<ConfiguredRunMember>(&Service::run),
                       params(py::arg("prog"), py::arg("config_str")));

    // Unlike run, this name tries the IR text before the program, then a list of texts before a
    // list of programs; the results are count dicts.
    add_service_method(
        cls, "real_chip_measure_prob_count",
        static_cast<CountRunMember<CountMap, const std::string&>>(&Service::real_chip_measure_prob_count),
        params(py::arg("ir")), count_task_params(), tail_params());
    add_service_method(cls, "real_chip_measure_prob_count",
                       static_cast<CountRunMember<CountMap, const QProg&>>(&Service::real_chip_measure_prob_count),
                       params(py::arg("prog")), count_task_params(), tail_params());
    add_service_method(cls, "real_chip_measure_prob_count",
                       static_cast<CountRunMember<CountMaps, const Texts&>>(&Service::real_chip_measure_prob_count),
                       params(py::arg("ir")), count_task_params(), tail_params());
    add_service_method(cls, "real_chip_measure_prob_count",
                       static_cast<CountRunMember<CountMaps, const Programs&>>(&Service::real_chip_measure_prob_count),
                       params(py::arg("prog")), count_task_params(), tail_params());
}

// Submission methods; each returns the text the service member returns.
void add_submission_methods(ServiceClass& cls)
{
    // A lambda, so every async_run registration gets its own group naming is_prob_counts with a
    // default of true.
    const auto prob_counts = [] { return params(py::arg_v("is_prob_counts", true)); };
    // Same overload order as run: program, IR text, list of programs, list of texts, then
    // configured.
    add_service_method(cls, "async_run", static_cast<AsyncRunMember<const QProg&>>(&Service::async_run),
                       params(py::arg("prog")), task_params(), prob_counts(), tail_params());
    add_service_method(cls, "async_run", static_cast<AsyncRunMember<const std::string&>>(&Service::async_run),
                       params(py::arg("ir")), task_params(), prob_counts(), tail_params());
    add_service_method(cls, "async_run", static_cast<AsyncRunMember<const Programs&>>(&Service::async_run),
                       params(py::arg("prog")), task_params(), prob_counts(), tail_params());
    add_service_method(cls, "async_run", static_cast<AsyncRunMember<const Texts&>>(&Service::async_run),
                       params(py::arg("ir")), task_params(), prob_counts(), tail_params());
    // Binds only with config_str given, as for the configured run.
    add_service_method(cls, "async_run", static_cast<ConfiguredRunMember>(&Service::async_run),
                       params(py::arg("prog"), py::arg("config_str")));

    using QstMember = RunMember<std::string, const QProg&>;
    // The three tomography submissions reuse RunMember with a text result and a single program.
    add_service_method(cls, "async_real_chip_qst", static_cast<QstMember>(&Service::async_real_chip_QST),
                       params(py::arg("prog")), task_params(), tail_params());
    add_service_method(cls, "async_real_chip_qst_density",
                       static_cast<QstMember>(&Service::async_real_chip_QST_density), params(py::arg("prog")),
                       task_params(), tail_params());
    add_service_method(cls, "async_real_chip_qst_fidelity",
                       static_cast<QstMember>(&Service::async_real_chip_QST_fidelity), params(py::arg("prog")),
                       task_params(), tail_params());

    // noise_learning and async_em_compute are cast to the overload taking one JSON text;
    // em_compute is taken without a cast.
    add_service_method(cls, "noise_learning", static_cast<TextMember>(&Service::noise_learning),
                       params(py::arg("parameter_json")));
    add_service_method(cls, "async_em_compute", static_cast<TextMember>(&Service::async_em_compute),
                       params(py::arg("parameter_json")));
    add_service_method(cls, "em_compute", &Service::em_compute, params(py::arg("parameter_json")));
}

// Methods that read back submitted tasks by task_id.
void add_query_methods(ServiceClass& cls)
{
    // Shared by query_result and query_task_state_vec, so both start from an empty record whose
    // error code is UNDEFINED_ERROR.
    const auto query_once = [](Service& service, const std::string& task_id) {
        return query_result_list(service, task_id);
    };
    // Registered first, so query_result(task_id) binds here and a call with is_save falls through
    // to the overload below.
    add_service_method(cls, "query_result", query_once, params(py::arg("task_id"), query_result_doc));
    add_service_method(cls, "query_task_state_vec", query_once, params(py::arg("task_id"), query_task_state_vec_doc));
    // file_path defaults to an empty text; is_save has no default, so this overload needs at least
    // two arguments.
    add_service_method(
        cls, "query_result",
        [](Service& service, const std::string& task_id, bool is_save, std::string& file_path) {
            return query_result_list(service, task_id, is_save, file_path);
        },
        params(py::arg("task_id"), py::arg("is_save"), py::arg_v("file_path", std::string())));

    // Builds one lambda per MapsGetter, capturing the member pointer so each Python method takes
    // only task_id.
    const auto maps_getter = [](MapsGetter getter) {
        return [getter](Service& service, const std::string& task_id) {
            return maps_getter_list(service, task_id, getter);
        };
    };
    // Returns [list of dicts, ErrorCode, str]; an empty list and UNDEFINED_ERROR when the getter
    // writes nothing.
    add_service_method(cls, "get_measure_result", maps_getter(&Service::get_measure_result),
                       params(py::arg("task_id")));
    add_service_method(cls, "_get_qst_result", maps_getter(&Service::get_qst_result), params(py::arg("task_id")));
    add_service_method(cls, "_get_qst_density_result", maps_getter(&Service::get_qst_density_result),
                       params(py::arg("task_id")));
    // Fidelity is a single value, so it goes through value_getter_list: [float, ErrorCode, str].
    add_service_method(
        cls, "_get_qst_fidelity_result",
        [](Service& service, const std::string& task_id) {
            return value_getter_list(service, task_id, &Service::get_qst_fidelity_result);
        },
        params(py::arg("task_id")));
    // without_compensate defaults to true; the result is ["", "", program text].
    add_service_method(cls, "query_compile_prog", &compile_prog_list,
                       params(py::arg("task_id"), py::arg_v("without_compensate", true), query_compile_prog_doc));
}

} // namespace

// Each name's overloads are all registered within one helper, so the order of the helper calls
// below does not change which overload a call binds to.
void register_service_class(py::module_& m)
{
    // The class is exposed as QTavrinServiceBase with no base class and no holder other than
    // pybind11's default.
    ServiceClass cls(m, "QTavrinServiceBase", "halvet quantum tavrin OS");
    add_constructors(cls);
    add_setup_and_task_body_methods(cls);
    add_receive_and_parse_methods(cls);
    add_expectation_methods(cls);
    add_run_methods(cls);
    add_submission_methods(cls);
    add_query_methods(cls);
}

} // namespace tavrin_binding
