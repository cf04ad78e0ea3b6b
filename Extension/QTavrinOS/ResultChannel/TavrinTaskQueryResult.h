#pragma once
// What one task-state query returns. The caller owns the record; a query
// fills it in place and leaves it untouched when it fails, except that a
// query that could not be sent at all (a refused URL, a failed log-in)
// writes errCode and errInfo: the code that stopped it and why.
#include <cstddef>
#include <string>
#include <vector>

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

} // namespace QTavrinOS
