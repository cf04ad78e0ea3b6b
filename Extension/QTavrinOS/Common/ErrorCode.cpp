/*
 * Maps each error code to the spelling of its enumerator through a fixed table built by a
 * stringizing macro. Lookup is a linear search that yields an empty text for codes not in the
 * table.
 */
#include "QTavrinOS/Common/ErrorCode.h"

#include <algorithm>
#include <iterator>

namespace QTavrinOS {

// #name turns the enumerator into its own spelling, so renaming an enumerator changes the text
// that is returned for it.
#define TAVRIN_ERROR_ROW(name)                                                                                         \
    {                                                                                                                  \
        ErrorCode::name, #name                                                                                         \
    }

// The 41 rows fill the bound exactly. Adding a row means raising the bound, or the initializer
// list no longer compiles.
const ErrorCodeName error_code_names[41] = {
    TAVRIN_ERROR_ROW(NO_ERROR_FOUND),
    TAVRIN_ERROR_ROW(DATABASE_ERROR),
    TAVRIN_ERROR_ROW(HALVETIR_ERROR),
    TAVRIN_ERROR_ROW(JSON_FIELD_ERROR),
    TAVRIN_ERROR_ROW(BACKEND_CALC_ERROR),
    TAVRIN_ERROR_ROW(ERR_TASK_BUF_OVERFLOW),
    TAVRIN_ERROR_ROW(EXCEED_MAX_QUBIT),
    TAVRIN_ERROR_ROW(ERR_UNSUPPORT_BACKEND_TYPE),
    TAVRIN_ERROR_ROW(EXCEED_MAX_CLOCK),
    TAVRIN_ERROR_ROW(ERR_UNKNOW_TASK_TYPE),
    TAVRIN_ERROR_ROW(ERR_QVM_INIT_FAILED),
    TAVRIN_ERROR_ROW(ERR_QCOMPILER_FAILED),
    TAVRIN_ERROR_ROW(ERR_PRE_ESTIMATE),
    TAVRIN_ERROR_ROW(ERR_MATE_GATE_CONFIG),
    TAVRIN_ERROR_ROW(ERR_FIDELITY_MATRIX),
    TAVRIN_ERROR_ROW(ERR_QST_PROG),
    TAVRIN_ERROR_ROW(ERR_EMPTY_PROG),
    TAVRIN_ERROR_ROW(ERR_QUBIT_SIZE),
    TAVRIN_ERROR_ROW(ERR_QUBIT_TOPO),
    TAVRIN_ERROR_ROW(ERR_QUANTUM_CHIP_PROG),
    TAVRIN_ERROR_ROW(ERR_REPEAT_MEASURE),
    TAVRIN_ERROR_ROW(ERR_OPERATOR_DB),
    TAVRIN_ERROR_ROW(ERR_TASK_STATUS_BUF_OVERFLOW),
    TAVRIN_ERROR_ROW(ERR_BACKEND_CHIP_TASK_SOCKET_WRONG),
    TAVRIN_ERROR_ROW(CLUSTER_SIMULATE_CALC_ERR),
    TAVRIN_ERROR_ROW(ERR_SCHEDULE_CHIP_TOPOLOGY_SUPPORTED),
    TAVRIN_ERROR_ROW(ERR_TASK_CONFIG),
    TAVRIN_ERROR_ROW(ERR_NOT_FOUND_APP_ID),
    TAVRIN_ERROR_ROW(ERR_NOT_FOUND_TASK_ID),
    TAVRIN_ERROR_ROW(ERR_PARSER_SUB_TASK_RESULT),
    TAVRIN_ERROR_ROW(ERR_SYS_CALL_TIME_OUT),
    TAVRIN_ERROR_ROW(ERR_TASK_TERMINATED),
    TAVRIN_ERROR_ROW(ERR_INVALID_URL),
    TAVRIN_ERROR_ROW(ERR_PARAMETER),
    TAVRIN_ERROR_ROW(ERR_QPROG_LENGTH),
    TAVRIN_ERROR_ROW(ERR_CHIP_OFFLINE),
    TAVRIN_ERROR_ROW(UNDEFINED_ERROR),
    TAVRIN_ERROR_ROW(ERR_SUB_GRAPH_OUT_OF_RANGE),
    TAVRIN_ERROR_ROW(ERR_TCP_INIT_FATLT),
    TAVRIN_ERROR_ROW(ERR_TCP_SERVER_HALT),
    TAVRIN_ERROR_ROW(CLUSTER_BASE),
};

#undef TAVRIN_ERROR_ROW

const char* error_code_to_name(ErrorCode code)
{
    // The scan checks rows in table order and stops at the first match, so if two enumerators
    // share a value, the earlier row's name is returned.
    const auto row = std::find_if(std::begin(error_code_names), std::end(error_code_names),
                                  [code](const ErrorCodeName& entry) { return entry.code == code; });
    // An unknown code gives the empty text rather than a null pointer, so callers can print the
    // result directly.
    return row == std::end(error_code_names) ? "" : row->name;
}

} // namespace QTavrinOS
