/*
 * Pins down the exact JSON text, member order included, of each real-chip task body the machine
 * client builds. chip_72 makes a configuration for chip 72 with a given program text. em_body
 * calls the static error-mitigation builder, which copies well-typed members from a parameter
 * text. That builder throws "Parameter error!" when a required member is missing or mistyped.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "QTavrinOS/Transport/QTavrinMachineImp.h"

using QTavrinOS::QTavrinMachineImp;

namespace {

CalcConfig chip_72(const std::string& ir)
{
    CalcConfig config;
    config.chip_id = "72";
    config.ir = ir;
    return config;
}

std::string em_body(const std::string& parameters)
{
    return QTavrinMachineImp::build_chip_em_compute_task_json_msg(parameters);
}

} // namespace

TEST(ChipTaskBodies, OneProgramBodyHasItsMembersInOrderAndTheTokenTwice)
{
    QTavrinMachineImp client;
    client.set_token("tok");
    // With a token set, token appears after TaskType and again last; the defaults show as shot
    // 1000, the flags true, IsProbCount false and an empty specified_block.
    EXPECT_EQ(client.build_chip_measure_task_json_msg(chip_72("QINIT 1\nH q[0]")),
              R"({"TavrinOSMachineFlag":true,"QProg":["QINIT 1\nH q[0]"],"QMachineType":"5","TaskType":0,)"
              R"("token":"tok","ChipID":"72","Configuration":{"shot":1000,"amendFlag":true,"PointLabel":0,)"
              R"("mappingFlag":true,"circuitOptimization":true,"isPostProcess":true,"IsProbCount":false,)"
              R"("specified_block":[]},"callbackAddr":"TCP_CB","token":"tok"})");
}

TEST(ChipTaskBodies, SeveralProgramBodyWithoutATokenEndsWithAnEmptyOne)
{
    QTavrinMachineImp client;
    CalcConfig config = chip_72("last");
    // ir_list comes first in QProg and ir follows it, giving ["a","b","last"].
    config.ir_list = {"a", "b"};
    config.taskDescribe = "bell";
    config.Priority = 2;
    config.PulsePeriod = 30;
    config.specified_block = {1, 4};
    // 4294967295, the largest 32-bit unsigned value, must be written out in full.
    config.shot = 4294967295u;
    // Without a token there is no token after TaskType and the body ends with an empty one.
    // isPostProcess is absent, PulsePeriod sits inside Configuration and Priority at top level.
    EXPECT_EQ(client.build_chip_measure_task_json_msg_vec(config),
              R"({"TavrinOSMachineFlag":true,"taskDescribe":"bell","QProg":["a","b","last"],"QMachineType":"5",)"
              R"("TaskType":0,"ChipID":"72","Configuration":{"shot":4294967295,"amendFlag":true,"PointLabel":0,)"
              R"("mappingFlag":true,"circuitOptimization":true,"IsProbCount":false,"specified_block":[1,4],)"
              R"("PulsePeriod":30},"Priority":2,"callbackAddr":"TCP_CB","token":""})");
}

TEST(ChipTaskBodies, BodyWithoutProgramsCarriesPriorityInsideItsConfiguration)
{
    QTavrinMachineImp client;
    CalcConfig config = chip_72("ignored");
    config.Priority = 3;
    config.IsProbCount = true;
    // Here there is no flag member, Priority sits inside Configuration after PointLabel, and with
    // no token set no token member appears at all.
    EXPECT_EQ(client.build_chip_measure_tasks_json_msg_without_prog(config),
              R"({"QMachineType":"5","TaskType":0,"ChipID":"72","Configuration":{"shot":1000,"amendFlag":true,)"
              R"("PointLabel":0,"Priority":3,"mappingFlag":true,"circuitOptimization":true,"IsProbCount":true,)"
              R"("specified_block":[]},"callbackAddr":"TCP_CB"})");
    client.set_token("tok");
    config.PulsePeriod = 30;
    config.taskDescribe = "d";
    const std::string with_token = client.build_chip_measure_tasks_json_msg_without_prog(config);
    // A token and taskDescribe put taskDescribe first and token right after TaskType.
    const std::string head = R"({"taskDescribe":"d","QMachineType":"5","TaskType":0,"token":"tok","ChipID")";
    EXPECT_EQ(with_token.substr(0, head.size()), head);
    EXPECT_NE(with_token.find(R"("specified_block":[],"PulsePeriod":30})"), std::string::npos);
}

TEST(ChipTaskBodies, ExpectationAndTomographyBodies)
{
    QTavrinMachineImp client;
    client.set_token("t");
    CalcConfig config = chip_72("");
    config.TaskType = 5;
    // The expectation body drops PointLabel and IsProbCount, adds hamiltonian, and keeps qubits in
    // the given order [2,0].
    EXPECT_EQ(client.build_chip_expectation_task_json_msg(config, {2, 0}),
              R"({"TavrinOSMachineFlag":true,"QMachineType":"5","TaskType":5,"token":"t","ChipID":"72",)"
              R"("Configuration":{"shot":1000,"amendFlag":true,"mappingFlag":true,"circuitOptimization":true,)"
              R"("hamiltonian":"","qubits":[2,0],"specified_block":[]},"callbackAddr":"TCP_CB","token":"t"})");
    config.TaskType = 4;
    config.amendFlag = false;
    EXPECT_EQ(client.build_chip_qst_task_json_msg(config),
              R"({"TavrinOSMachineFlag":true,"QMachineType":"5","TaskType":4,"token":"t","ChipID":"72",)"
              R"("Configuration":{"shot":1000,"amendFlag":false,"mappingFlag":true,"circuitOptimization":true,)"
              R"("specified_block":[]},"callbackAddr":"TCP_CB","token":"t"})");
}

TEST(ChipTaskBodies, ErrorMitigationBodyCopiesOnlyWellTypedParameters)
{
    // ir becomes a one-element list, ChipID and QMachineType are the integers 72 and 5 whatever
    // the text holds (the 9 is ignored), and qem_method and expectations lead Configuration.
    EXPECT_EQ(em_body(R"({"ir":"QINIT 2","expectations":["Z0","Z1"],"qem_method":1,"ChipID":9})"),
              R"({"ir":["QINIT 2"],"callbackAddr":"TCP_CB","ChipID":72,"QMachineType":5,)"
              R"("Configuration":{"qem_method":1,"expectations":["Z0","Z1"]}})");
    // Optional members come out in a fixed order unrelated to their input order, and a negative
    // qem_base_method and pattern are kept.
    EXPECT_EQ(em_body(R"({"noise_strength":[],"qem_shots":7,"qem_samples":3,"noise_model_file":"n",)"
                      R"("qem_base_method":-2,"depths":[1,2],"nl_shots":5,"samples":4,"file":"f","pattern":-1,)"
                      R"("expectations":[],"qem_method":0,"ir":"p"})"),
              R"({"ir":["p"],"callbackAddr":"TCP_CB","ChipID":72,"QMachineType":5,"Configuration":{"qem_method":0,)"
              R"("expectations":[],"pattern":-1,"file":"f","samples":4,"nl_shots":5,"depths":[1,2],)"
              R"("qem_base_method":-2,"noise_model_file":"n","qem_samples":3,"qem_shots":7,"noise_strength":[]}})");
    // wrong types or values are left out
    EXPECT_EQ(em_body(R"({"ir":"p","expectations":[],"qem_method":1,"samples":-3,"depths":4,"qem_samples":0,)"
                      R"("pattern":2.5,"file":7})"),
              R"({"ir":["p"],"callbackAddr":"TCP_CB","ChipID":72,"QMachineType":5,)"
              R"("Configuration":{"qem_method":1,"expectations":[]}})");
    // qem_samples -2 is dropped, while the integer 1 in noise_strength is written as 1.0.
    EXPECT_EQ(em_body(R"({"ir":"p","expectations":[],"qem_method":1,"qem_samples":-2,"noise_strength":[0.5,1]})"),
              R"({"ir":["p"],"callbackAddr":"TCP_CB","ChipID":72,"QMachineType":5,)"
              R"("Configuration":{"qem_method":1,"expectations":[],"noise_strength":[0.5,1.0]}})");
}

TEST(ChipTaskBodies, ErrorMitigationRefusesMissingOrMistypedRequiredMembers)
{
    // Refused: no qem_method, qem_method 1.5, string expectations, numeric ir, qem_method
    // 4294967295 and text that is not JSON.
    const char* refused[] = {
        R"({"ir":"p","expectations":[]})",
        R"({"ir":"p","expectations":[],"qem_method":1.5})",
        R"({"ir":"p","expectations":"Z0","qem_method":1})",
        R"({"ir":3,"expectations":[],"qem_method":1})",
        R"({"ir":"p","expectations":[],"qem_method":4294967295})",
        "not json",
    };
    for (const char* parameters : refused) {
        try {
            em_body(parameters);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "accepted: " << parameters;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Parameter error!") << parameters;
        }
    }
}
