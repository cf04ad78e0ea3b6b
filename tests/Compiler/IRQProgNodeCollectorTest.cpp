/*
 * Tests reading HalvetIR into QProg from a text or from a file, chosen by the constructor's flag.
 * A read that yields no element throws, a missing file reads as an empty text, and each read
 * starts with fresh totals and no leftover gates. The last test builds the collector job directly
 * and checks that constructing it parses the whole stream.
 */
#include "Compiler/IRQProgNodeCollector.h"
#include "support/HalvetIRText.h"
#include "support/ScratchDir.h"
#include "support/ThrownText.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::gate_texts;
using tavrin_test::read_failure;
using V = std::vector<std::string>;

TEST(ReadingHalvetIR, RefusesATextThatYieldsNoElement)
{
    tavrin_test::ScratchDir dir;
    for (const char* text : {"", "QINIT 2\nCREG 2", "// nothing but a comment\n"}) {
        // Empty input, declarations alone and a lone comment all fail the same way. The empty
        // report shows that nothing else is written for this failure.
        const auto failure = read_failure<std::runtime_error>(text);
        EXPECT_EQ(failure.message, "Constructed a empty QProg object.\n") << text;
        EXPECT_EQ(failure.report, "") << text;
    }
    // A file that cannot be opened reads as an empty text.
    tavrin_test::StderrCapture errors;
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { QProg(dir.file("missing.ir"), true); }),
              "Constructed a empty QProg object.\n");
    // A missing file raises the empty-program error and writes nothing to standard error.
    EXPECT_EQ(errors.text(), "");
}

TEST(ReadingHalvetIR, ReadsTextsAndFilesAlike)
{
    const std::string text = "QINIT 1\nCREG 1\nH q[0]\n";
    tavrin_test::ScratchDir dir;
    std::ofstream(dir.file("one.ir")) << text;

    const QProg from_text(text, false);
    const QProg from_file(dir.file("one.ir"), true);
    for (const auto* program : {&from_text, &from_file}) {
        EXPECT_EQ(program->kind(), QProg::PLAIN_PROG);
        ASSERT_EQ(program->elements().size(), 1U);
        EXPECT_EQ(gate_texts(*program), V{"H 0"});
    }
    // Each program gets its own name. A program read from text gets a name that begins with
    // "QProg_".
    EXPECT_NE(from_text.name(), from_file.name());
    EXPECT_EQ(from_text.name().rfind("QProg_", 0), 0U);

    // A path given as text is read as text.
    EXPECT_EQ(read_failure<std::runtime_error>(dir.file("one.ir")).message,
              "Error:\n\t<Expected> HalvetIR Statement\n\t<Problem> The string is invalid halvetir string.It's /"
              "\n\t<Result> Exit.\n");
}

TEST(ReadingHalvetIR, StartsEveryReadAfresh)
{
    EXPECT_EQ(read_failure("QINIT 3\nCREG 3\nH q[0]\nX q[9]").message, "too little qubits is allocated");
    // Nothing of the failed read remains: neither its totals nor its gates.
    EXPECT_EQ(read_failure("H q[0]").message, "too little qubits is allocated");
    // Only X 0 comes out: the H gate from the failed read did not survive.
    EXPECT_EQ(gate_texts(QProg("QINIT 1\nX q[0]", false)), V{"X 0"});
}

TEST(ReadingHalvetIR, ParsesTheWholeTextInTheJob)
{
    auto input = std::make_shared<std::istringstream>("QINIT 2\nCNOT q[0],q[1]\nCNOT q[1],q[0]");
    CompilerHalvetIR::IRQProgNodeCollector job(input, std::make_shared<DebugCallTree>("test"));
    auto& builder = job.parser().node_collector();
    EXPECT_EQ(builder.get_qubits_size(), 2U);
    EXPECT_EQ(builder.get_nodes().size(), 2U);
    // Construction alone has run the parser to the end of the stream and built both CNOT nodes.
    EXPECT_EQ(job.parser().currentKind(), CompilerParser::Token::EndOfFile);
}

} // namespace
