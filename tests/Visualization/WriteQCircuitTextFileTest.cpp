// The picture file writer lives as long as its process, so these tests run in
// an executable of their own. Each expects a process whose writer does not
// exist yet (CTest runs every test in a process of its own); the unopenable
// file gets a fresh process even when the whole executable runs at once.
#include "Visualization/WriteQCircuitTextFile.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Visualization/DrawPicture.h"
#include "support/CircuitBuilders.h"
#include "support/PictureText.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::picture_text;

std::string presented(const QProg& prog, const std::string& file_name)
{
    DrawPicture picture(prog, {{"all", 1}}, 0);
    const auto qubits = prog.qubits().empty() ? std::vector<size_t>{0} : prog.qubits();
    picture.init(qubits, prog.cbits());
    picture.draw_by_layer();
    return picture.present(file_name);
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string separator(int picture)
{
    return "\n\n\n//-----------------------  QCircuit_" + std::to_string(picture) +
           " END -----------------------\n\n\n";
}

const std::string EMPTY_PICTURE =
    picture_text({{"          ", "q_0:  |0>─", "          ", " c :   / ═", "          "}});
const std::string H_PICTURE =
    picture_text({{"          ┌─┐ ", "q_0:  |0>─┤H├ ", "          └─┘ ", " c :   / ═", "          "}});

TEST(WriteQCircuitTextFileDeathTest, UnopenableFileIsReportedAndThePictureStillReturned)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, so a fresh writer
    const std::string path = "/dev/null/picture.txt";
    EXPECT_EXIT(
        {
            const bool first = presented(QProg(), path) == EMPTY_PICTURE;
            const bool second = presented(QProg(), path) == EMPTY_PICTURE;
            std::exit(first && second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "^DrawText [0-9]+ write Can NOT open the output file: /dev/null/picture\\.txt\n"
        "DrawText [0-9]+ write Can NOT open the output file: /dev/null/picture\\.txt\n$");
}

TEST(WriteQCircuitTextFile, FirstNamedFileIsEmptiedThenEveryPictureAppended)
{
    tavrin_test::ScratchDir dir;
    const auto first = dir.file("first.txt");
    const auto second = dir.file("second.txt");
    std::ofstream(first) << "old text\n";

    QProg h;
    h << make_gate(H, {0});
    EXPECT_EQ(presented(QProg(), first), EMPTY_PICTURE);
    EXPECT_EQ(file_text(first), EMPTY_PICTURE + "\n");

    // A later name is not used: the picture follows in the first file.
    EXPECT_EQ(presented(h, second), H_PICTURE);
    // No file name: nothing is written.
    EXPECT_EQ(presented(h, ""), H_PICTURE);
    EXPECT_EQ(presented(QProg(), first), EMPTY_PICTURE);

    EXPECT_EQ(file_text(first),
              EMPTY_PICTURE + "\n" + separator(0) + H_PICTURE + "\n" + separator(1) + EMPTY_PICTURE + "\n");
    EXPECT_FALSE(std::ifstream(second).is_open());
}

} // namespace
