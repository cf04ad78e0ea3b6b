/*
 * Checks the service's run and async_run forms that take a JSON configuration text. The text needs
 * a numeric ChipID, or both forms return the "Config field need ChipID!" message and post nothing.
 * Every other member sets its option only when it has the expected type. A failed submission gives
 * an empty string. options_of reads back the posted chip id, shot, task type, three flags and
 * point label for comparison.
 */
#include <string>
#include <vector>

#include "support/ServiceFixture.h"

namespace {

using ConfiguredRuns = tavrin_test::ServiceFixture;

const char* const kRunPath = "/task/realQuantum/run";
const char* const kNeedChipId = "Config field need ChipID!";

/// What a posted body says about the options a configuration text set.
struct PostedOptions {
    std::string chip_id;
    unsigned shot;
    int task_type;
    bool amend;
    bool mapping;
    bool optimization;
    unsigned point_label;
};

PostedOptions options_of(const rapidjson::Document& body)
{
    const auto& c = body["Configuration"];
    // ChipID is posted as a string though the text gives a number: 72 becomes "72".
    return {body["ChipID"].GetString(), c["shot"].GetUint(),        body["TaskType"].GetInt(),
            c["amendFlag"].GetBool(),   c["mappingFlag"].GetBool(), c["circuitOptimization"].GetBool(),
            c["PointLabel"].GetUint()};
}

TEST_F(ConfiguredRuns, MembersSetOnlyTheirFieldAndOnlyWithTheirType)
{
    const struct {
        const char* config;
        PostedOptions expected;
    } cases[] = {
        {R"({"ChipID":72})", {"72", 1000, 0, true, true, true, 0}},
        {R"({"ChipID":0})", {"0", 1000, 0, true, true, true, 0}},
        {R"({"ChipID":72,"shot":0})", {"72", 0, 0, true, true, true, 0}},
        {R"({"ChipID":72,"shot":"100"})", {"72", 1000, 0, true, true, true, 0}},
        {R"({"ChipID":72,"shot":-5})", {"72", 1000, 0, true, true, true, 0}},
        {R"({"ChipID":72,"shot":1.5})", {"72", 1000, 0, true, true, true, 0}},
        {R"({"ChipID":72,"mappingFlag":false})", {"72", 1000, 0, true, false, true, 0}},
        {R"({"ChipID":72,"circuitOptimization":false,"amendFlag":false})", {"72", 1000, 0, false, true, false, 0}},
        {R"({"ChipID":72,"amendFlag":0})", {"72", 1000, 0, true, true, true, 0}},
        {R"({"ChipID":72,"TaskType":2,"shot":64})", {"72", 64, 2, true, true, true, 0}},
        {R"({"ChipID":72,"PointLabel":3})", {"72", 1000, 0, true, true, true, 3}},
        {R"({"ChipID":72,"PointLable":3})", {"72", 1000, 0, true, true, true, 0}},
    };
    const std::vector<Zorvex3::QProg> programs{bell_program()};
    for (const auto& c : cases) {
        standin.reset();
        EXPECT_EQ(service->async_run(programs, c.config).rfind("standin-", 0), 0u) << c.config;
        const auto body = only_body(kRunPath);
        const PostedOptions got = options_of(*body);
        EXPECT_EQ(got.chip_id, c.expected.chip_id) << c.config;
        EXPECT_EQ(got.shot, c.expected.shot) << c.config;
        EXPECT_EQ(got.task_type, c.expected.task_type) << c.config;
        EXPECT_EQ(got.amend, c.expected.amend) << c.config;
        EXPECT_EQ(got.mapping, c.expected.mapping) << c.config;
        EXPECT_EQ(got.optimization, c.expected.optimization) << c.config;
        EXPECT_EQ(got.point_label, c.expected.point_label) << c.config;
    }
}

TEST_F(ConfiguredRuns, RunReadsThePointLabelUnderItsOwnSpelling)
{
    const std::vector<Zorvex3::QProg> programs{bell_program()};
    const struct {
        const char* config;
        unsigned point_label;
    } cases[] = {{R"({"ChipID":72,"PointLable":3})", 3}, {R"({"ChipID":72,"PointLabel":3})", 0}};
    for (const auto& c : cases) {
        standin.reset();
        const std::string result = service->run(programs, c.config);
        // run returns the result text, which must hold taskResult.
        EXPECT_NE(result.find("taskResult"), std::string::npos) << result;
        EXPECT_EQ(options_of(*only_body(kRunPath)).point_label, c.point_label) << c.config;
    }
}

TEST_F(ConfiguredRuns, RemainingMembersAndIgnoredOnes)
{
    const std::vector<Zorvex3::QProg> programs{bell_program(), bell_program(0.25)};
    const std::string config = R"({"ChipID":72,"specified_block":[1,2],"taskDescribe":"described","PulsePeriod":30,)"
                               R"("Priority":5,"IsProbCount":true})";
    EXPECT_FALSE(service->async_run(programs, config).empty());
    const auto body = only_body(kRunPath);
    EXPECT_STREQ((*body)["taskDescribe"].GetString(), "described");
    // Priority 5 and IsProbCount true are not carried over and the defaults 0 and false are
    // posted, while taskDescribe, PulsePeriod and specified_block are.
    EXPECT_EQ((*body)["Priority"].GetUint(), 0u);
    ASSERT_EQ((*body)["QProg"].Size(), 2u);
    EXPECT_EQ(std::string((*body)["QProg"][1].GetString()), programs[1].halvetir(8));
    const auto& configuration = (*body)["Configuration"];
    EXPECT_EQ(configuration["PulsePeriod"].GetUint(), 30u);
    EXPECT_FALSE(configuration["IsProbCount"].GetBool());
    ASSERT_EQ(configuration["specified_block"].Size(), 2u);
    EXPECT_EQ(configuration["specified_block"][0].GetUint(), 1u);
}

TEST_F(ConfiguredRuns, TextWithoutAChipIdIsRefusedAndNothingPosted)
{
    const std::vector<Zorvex3::QProg> programs{bell_program()};
    // Refused: a string ChipID, -1, 4294967296, no ChipID, a top-level array, non-JSON text and
    // the empty text.
    for (const char* config : {R"({"ChipID":"72"})", R"({"ChipID":-1})", R"({"ChipID":4294967296})", R"({"shot":10})",
                               "[72]", "not json", ""}) {
        EXPECT_EQ(service->run(programs, config), kNeedChipId) << config;
        EXPECT_EQ(service->async_run(programs, config), kNeedChipId) << config;
    }
    EXPECT_TRUE(bodies(kRunPath).empty());
}

TEST_F(ConfiguredRuns, EmptyProgramListIsNotRefused)
{
    // An empty list posts a body with no QProg member at all.
    EXPECT_EQ(service->async_run({}, R"({"ChipID":72})").rfind("standin-", 0), 0u);
    const auto body = only_body(kRunPath);
    EXPECT_FALSE(body->HasMember("QProg"));
    EXPECT_STREQ((*body)["ChipID"].GetString(), "72");
}

TEST_F(ConfiguredRuns, FailuresGiveTheEmptyText)
{
    const std::vector<Zorvex3::QProg> programs{bell_program()};
    // The rule is renewed so that async_run meets the same error code 33 reply as run.
    standin.script(R"([{"path":"/task/realQuantum/run","error_code":33}])");
    EXPECT_EQ(service->run(programs, R"({"ChipID":72})"), "");
    standin.script(R"([{"path":"/task/realQuantum/run","error_code":33}])");
    EXPECT_EQ(service->async_run(programs, R"({"ChipID":72})"), "");

    // A URL with no host also gives the empty string from both forms.
    std::string url = "http://:8080";
    service->init_config(url, false);
    EXPECT_EQ(service->run(programs, R"({"ChipID":72})"), "");
    EXPECT_EQ(service->async_run(programs, R"({"ChipID":72})"), "");
}

} // namespace
