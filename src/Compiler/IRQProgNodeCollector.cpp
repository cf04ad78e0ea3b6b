// The reading entry: a program from HalvetIR text or a file of it.
#include "Compiler/IRQProgNodeCollector.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/QProg.h"

namespace CompilerHalvetIR {

namespace {

/// Room for the program-level nodes of a text of `bytes` bytes. The writer
/// spends about 20 bytes a statement; room made up front spares the node
/// list's regrowth, each of which moves every node read so far, and room
/// never touched costs address space only.
size_t expected_nodes(std::streamsize bytes)
{
    constexpr std::streamsize bytes_per_statement = 20;
    constexpr size_t most_nodes = size_t{1} << 24;
    return bytes <= 0 ? 0 : std::min(static_cast<size_t>(bytes / bytes_per_statement), most_nodes);
}

} // namespace

IRQProgNodeCollector::IRQProgNodeCollector(std::shared_ptr<std::istream> input, std::shared_ptr<DebugCallTree> tree)
    : m_debug_call_tree(std::move(tree))
{
    // Before the scanner reads: what is left of a string or a regular file.
    const std::streamsize text_bytes = input->rdbuf()->in_avail();
    m_token_helper = std::make_shared<HalvetIRTokenHelper>(std::make_shared<HalvetIRTokenHelper::KindTexts>());
    m_token_helper->prepare_token_class();
    const std::shared_ptr<const HalvetIRTokenHelper::KindTexts> kind_texts = m_token_helper->kind_texts();
    m_scanner = std::make_shared<HalvetIRScanner>(m_debug_call_tree, std::move(input), kind_texts);
    auto parser = std::make_shared<IRQProgNodeCollectorParser>(kind_texts, m_debug_call_tree);
    parser->node_collector().get_nodes().reserve(expected_nodes(text_bytes));
    parser->pushScannerState(m_scanner);
    m_parser = std::move(parser);
    // The statements go straight into the builder; the list holds nothing.
    static_cast<CompilerParser::Parser&>(*m_parser).parseProgram();
}

} // namespace CompilerHalvetIR

namespace Zorvex3 {

QProg::QProg(std::string text_or_path, bool is_file)
    : m_register(QuantumRegister()), m_name(NameGenerator::get_unique_name("QProg"))
{
    auto call_tree = std::make_shared<DebugCallTree>("Zorvex3::Compiler::construct qprog from ir");
    std::shared_ptr<std::istream> input;
    if (is_file) {
        // A file that cannot be opened reads as an empty text.
        input = std::make_shared<std::ifstream>(text_or_path, std::ios_base::in);
    } else {
        input = std::make_shared<std::istringstream>(std::move(text_or_path), std::ios_base::in);
    }
    {
        CompilerHalvetIR::IRQProgNodeCollector job(std::move(input), call_tree);
        // The job ends here, so its nodes are moved rather than copied.
        from_qprog_nodes(std::move(job.parser().node_collector().get_nodes()));
    }
    if (m_operations.empty()) {
        throw std::runtime_error("Constructed a empty QProg object.\n");
    }
}

} // namespace Zorvex3
