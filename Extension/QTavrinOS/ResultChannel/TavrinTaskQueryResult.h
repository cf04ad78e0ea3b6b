#pragma once
// What one task-state query returns, and why one failed. The caller owns
// the record; a query fills it in place and leaves it untouched when it
// fails, except that a query that could not be sent at all (a refused URL, a
// failed log-in) writes errCode and errInfo: the code that stopped it and why.
#include <cstddef>
#include <string>
#include <vector>

#include "QTavrinOS/Common/ErrorCode.h"

namespace QTavrinOS {

struct TavrinTaskQueryResult {
    std::string taskId;
    /// The reply's 32-bit "errCode" widened with its sign: -1 reads as 2^64 - 1.
    std::size_t errCode = 0;
    std::string errInfo;
    std::string taskState;                  ///< "1" received, "2" calculating, "3" finished, "5" queued; others: failed
    std::string taskResult;                 ///< "taskResult" when it is a string
    std::string qSTResult;                  ///< tomography density text
    std::string qSTFidelity;                ///< tomography fidelity text
    std::vector<std::string> taskResultVec; ///< "taskResult" when it is an array
    std::string replyJson;                  ///< the whole reply text as received
};

/// Why a task-state query filled no record.
struct TaskQueryFailure {
    /// Asking again may get an answer (no reply after the post's tries, a
    /// reply that is no task record); false when it cannot: the query could
    /// not be sent, or its post failed in a way that no try can change.
    bool may_pass = false;
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
    std::string info; ///< names the task; the service's own text when it sent one
};

} // namespace QTavrinOS
