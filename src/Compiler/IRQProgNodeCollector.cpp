// The reading entry: a program from HalvetIR text or a file of it.
#include "Compiler/IRQProgNodeCollector.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Utils/HugePages.h"

namespace CompilerHalvetIR {

IRQProgNodeCollector::IRQProgNodeCollector(std::shared_ptr<std::istream> input, std::shared_ptr<DebugCallTree> tree,
                                           ProgramNodeReceiver receiver)
    : m_debug_call_tree(std::move(tree))
{
    m_token_helper = std::make_shared<HalvetIRTokenHelper>(std::make_shared<HalvetIRTokenHelper::KindTexts>());
    m_token_helper->prepare_token_class();
    const std::shared_ptr<const HalvetIRTokenHelper::KindTexts> kind_texts = m_token_helper->kind_texts();
    m_scanner = std::make_shared<HalvetIRScanner>(m_debug_call_tree, std::move(input), kind_texts);
    auto parser = std::make_shared<IRQProgNodeCollectorParser>(kind_texts, m_debug_call_tree);
    parser->pushScannerState(m_scanner);
    m_parser = std::move(parser);
    // The statements go straight into the builder, or on to the receiver.
    m_parser->read_program(receiver);
}

} // namespace CompilerHalvetIR

namespace Zorvex3 {

namespace {

/// The text's bytes as a stream buffer, read in place.
class TextBuffer : public std::streambuf {
public:
    explicit TextBuffer(std::string text) : m_text(std::move(text))
    {
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
    }

private:
    std::string m_text;
};

/// An input stream over a text it owns. A string stream would copy the text,
/// which can be tens of megabytes.
class TextInput : private TextBuffer, public std::istream {
public:
    // The buffer is a base listed first, so it is built before the stream
    // that reads it.
    explicit TextInput(std::string text) : TextBuffer(std::move(text)), std::istream(static_cast<TextBuffer*>(this)) {}
};

/// Room for the elements of a text of `bytes` bytes (what is left of a string
/// or a regular file before the scanner reads). The writer spends about 20
/// bytes a statement; room made up front spares the element list's regrowth,
/// each of which moves every element read so far, and room never touched
/// costs address space only.
size_t expected_elements(std::streamsize bytes)
{
    constexpr std::streamsize bytes_per_statement = 20;
    constexpr size_t most_elements = size_t{1} << 24;
    return bytes <= 0 ? 0 : std::min(static_cast<size_t>(bytes / bytes_per_statement), most_elements);
}

} // namespace

QProg::QProg(std::string text_or_path, bool is_file)
    : m_register(QuantumRegister()), m_name(NameGenerator::get_unique_name("QProg"))
{
    auto call_tree = std::make_shared<DebugCallTree>("Zorvex3::Compiler::construct qprog from ir");
    std::shared_ptr<std::istream> input;
    if (is_file) {
        // A file that cannot be opened reads as an empty text.
        input = std::make_shared<std::ifstream>(text_or_path, std::ios_base::in);
    } else {
        input = std::make_shared<TextInput>(std::move(text_or_path));
    }
    m_operations.reserve(expected_elements(input->rdbuf()->in_avail()));
    Utils::advise_huge_pages(m_operations.data(), m_operations.capacity() * sizeof(ProgElement));
    // The program takes the nodes over as they are complete, so that the
    // reader never holds a second copy of a long program.
    const CompilerHalvetIR::IRQProgNodeCollector job(
        std::move(input), call_tree, [this](std::vector<QProgNode>& nodes) { from_qprog_nodes(std::move(nodes)); });
    if (m_operations.empty()) {
        throw std::runtime_error("Constructed a empty QProg object.\n");
    }
}

} // namespace Zorvex3
