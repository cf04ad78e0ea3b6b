#pragma once
// Where a statement or a syntax error stands in the text.
#include <cstddef>
#include <memory>
#include <string>

namespace CompilerParser {

/// One level of included inputs; an include that ends returns to its parent.
struct CallTreeNode {
    std::string label;
    std::shared_ptr<CallTreeNode> parent;
};

struct DebugInfo {
    size_t line = 0;   ///< from 1
    size_t column = 0; ///< byte column, from 1
    std::string fileName;
    std::shared_ptr<CallTreeNode> callTreeNode;
};

} // namespace CompilerParser
