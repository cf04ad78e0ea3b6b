#pragma once
// The cloud service's endpoint paths. Each is appended directly to the base
// URL (scheme, host, port and an optional path prefix).

namespace QTavrinOS::endpoint {

/// Chip tasks: measurements of one or several programs, expectation and tomography.
inline constexpr const char* kChipRun = "/task/realQuantum/run";
inline constexpr const char* kEmCompute = "/task/realQuantum/em_compute";
inline constexpr const char* kNoiseLearning = "/task/realQuantum/noise_learning";
/// The task-state query, and the polling of synchronous runs.
inline constexpr const char* kTaskQuery = "/task/realQuantum/query";
/// Tasks of the simulator clusters.
inline constexpr const char* kSimulatorRun = "/task/run";
/// The compiled program of a task.
inline constexpr const char* kCompiledProgram = "/management/query/taskinfo";
inline constexpr const char* kApiKeyLogin = "/management/tavrinosmachinelogin";
inline constexpr const char* kPasswordLogin = "/management/login";

} // namespace QTavrinOS::endpoint
