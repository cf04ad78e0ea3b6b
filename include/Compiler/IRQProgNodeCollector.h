#pragma once
// One read of HalvetIR text: the kind-text table, the scanner over the input
// and the statement parser with its program builder. The constructor reads
// the whole text; afterwards the builder's program level holds the program,
// unless a receiver took its nodes as they were complete. Everything lives
// only for the read: a new job starts without totals.
#include <istream>
#include <memory>

#include "Compiler/DebugCallTree.h"
#include "Compiler/HalvetIRScanner.h"
#include "Compiler/HalvetIRTokenHelper.h"
#include "Compiler/IRQProgNodeCollectorParser.h"

namespace CompilerHalvetIR {

class IRQProgNodeCollector {
public:
    using ProgramNodeReceiver = IRQProgNodeCollectorParser::ProgramNodeReceiver;

    IRQProgNodeCollector(std::shared_ptr<std::istream> input, std::shared_ptr<DebugCallTree> tree,
                         ProgramNodeReceiver receiver = nullptr);

    IRQProgNodeCollectorParser& parser() { return *m_parser; }

private:
    std::shared_ptr<HalvetIRTokenHelper> m_token_helper;
    std::shared_ptr<HalvetIRScanner> m_scanner;
    std::shared_ptr<IRQProgNodeCollectorParser> m_parser;
    std::shared_ptr<DebugCallTree> m_debug_call_tree;
};

} // namespace CompilerHalvetIR
