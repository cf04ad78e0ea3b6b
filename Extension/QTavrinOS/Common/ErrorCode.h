#pragma once
// Task and client error codes. The service sends these numbers in "errCode";
// a number it sends that no enumerator names is carried through unchanged.
#include <cstdint>

namespace QTavrinOS {

enum class ErrorCode : std::int32_t {
    NO_ERROR_FOUND = 0,
    DATABASE_ERROR = 1,
    HALVETIR_ERROR = 2,
    JSON_FIELD_ERROR = 3,
    BACKEND_CALC_ERROR = 4,
    ERR_TASK_BUF_OVERFLOW = 5,
    EXCEED_MAX_QUBIT = 6,
    ERR_UNSUPPORT_BACKEND_TYPE = 7,
    EXCEED_MAX_CLOCK = 8,
    ERR_UNKNOW_TASK_TYPE = 9,
    ERR_QVM_INIT_FAILED = 10,
    ERR_QCOMPILER_FAILED = 11,
    ERR_PRE_ESTIMATE = 12,
    ERR_MATE_GATE_CONFIG = 13,
    ERR_FIDELITY_MATRIX = 14,
    ERR_QST_PROG = 15,
    ERR_EMPTY_PROG = 16,
    ERR_QUBIT_SIZE = 17,
    ERR_QUBIT_TOPO = 18,
    ERR_QUANTUM_CHIP_PROG = 19,
    ERR_REPEAT_MEASURE = 20,
    ERR_OPERATOR_DB = 21,
    ERR_TASK_STATUS_BUF_OVERFLOW = 22,
    ERR_BACKEND_CHIP_TASK_SOCKET_WRONG = 23,
    CLUSTER_SIMULATE_CALC_ERR = 24,
    ERR_SCHEDULE_CHIP_TOPOLOGY_SUPPORTED = 25,
    ERR_TASK_CONFIG = 26,
    ERR_NOT_FOUND_APP_ID = 27,
    ERR_NOT_FOUND_TASK_ID = 28,
    ERR_PARSER_SUB_TASK_RESULT = 29,
    ERR_SYS_CALL_TIME_OUT = 30,
    ERR_TASK_TERMINATED = 31,
    ERR_INVALID_URL = 32,
    ERR_PARAMETER = 33,
    ERR_QPROG_LENGTH = 34,
    ERR_CHIP_OFFLINE = 35,
    UNDEFINED_ERROR = 36,
    ERR_SUB_GRAPH_OUT_OF_RANGE = 37,
    ERR_TCP_INIT_FATLT = 38,
    ERR_TCP_SERVER_HALT = 39,
    CLUSTER_BASE = 1000,
};

/// One row of the name table: the binding registers the rows in this order.
struct ErrorCodeName {
    ErrorCode code;
    const char* name;
};

/// The 41 codes with their names, in ascending value order.
extern const ErrorCodeName error_code_names[41];

/// The enumerator's name, or an empty text for a value no enumerator names.
const char* error_code_to_name(ErrorCode code);

/// Wraps a code received from the service; values without a name pass unchanged.
constexpr ErrorCode error_code_from_int(std::int64_t value)
{
    return static_cast<ErrorCode>(static_cast<std::int32_t>(value));
}

constexpr std::int32_t to_int(ErrorCode code)
{
    return static_cast<std::int32_t>(code);
}

} // namespace QTavrinOS
