/*
 * Builds CalcConfig records for chip tasks. make_chip_config starts from the defaults and sets the
 * shared options, checking the two signed inputs before they become unsigned. The expectation
 * builder and the appenders then add the program part. Every program text comes from program_text,
 * so each task's HalvetIR carries the same 8 decimals.
 */
#include "QTavrinOS/Service/CalcConfigFill.h"

#include <stdexcept>

#include "Core/QuantumCircuit/QProg.h"

namespace QTavrinOS {

namespace {

/// Decimals of gate parameters in the program texts sent to the service.
constexpr unsigned int kProgramPrecision = 8;

} // namespace

unsigned int checked_unsigned(int value, const char* what)
{
    // For example, shot -1 throws "shot must not be negative: -1"; without this check, the cast
    // would give 4294967295 on a 32-bit unsigned int.
    if (value < 0) {
        throw std::invalid_argument(std::string(what) + " must not be negative: " + std::to_string(value));
    }
    return static_cast<unsigned int>(value);
}

CalcConfig make_chip_config(int shot, const std::string& chip_id, bool is_amend, bool is_mapping, bool is_optimization,
                            const std::vector<unsigned int>& specified_block, const std::string& describe,
                            int point_label)
{
    CalcConfig config;
    config.chip_id = chip_id;
    config.shot = checked_unsigned(shot, "shot");
    config.amendFlag = is_amend;
    config.mappingFlag = is_mapping;
    config.circuitOptimization = is_optimization;
    config.specified_block = specified_block;
    config.taskDescribe = describe;
    config.PointLabel = checked_unsigned(point_label, "point label");
    return config;
}

CalcConfig make_expectation_config(const Zorvex3::QProg& program, const std::string& hamiltonian, int shot,
                                   const std::string& chip_id, bool is_amend, bool is_mapping, bool is_optimization,
                                   const std::vector<unsigned int>& specified_block, const std::string& describe)
{
    CalcConfig config =
        make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization, specified_block, describe, 0);
    config.ir = program_text(program);
    config.TaskType = kExpectationTask;
    config.hamiltonian = hamiltonian;
    return config;
}

std::string program_text(const Zorvex3::QProg& program)
{
    return program.halvetir(kProgramPrecision);
}

void append_program_texts(CalcConfig& config, const std::vector<Zorvex3::QProg>& programs)
{
    // The reserve counts the texts already in the list, because this appends rather than replaces.
    config.ir_list.reserve(config.ir_list.size() + programs.size());
    for (const Zorvex3::QProg& program : programs) {
        config.ir_list.push_back(program_text(program));
    }
}

void append_program_texts(CalcConfig& config, const std::vector<std::string>& texts)
{
    config.ir_list.insert(config.ir_list.end(), texts.begin(), texts.end());
}

} // namespace QTavrinOS
