#pragma once
// The system's default pass objects, built once while the module loads and
// shared by every default Transpiler. Passes keep no run state (each run's
// chip, level and gate set reach them through the run's parameter), so
// drivers on several threads may use them at once.
#include <functional>
#include <vector>

#include "Transpiler/Framework/SchedulingPass.h"
#include "Transpiler/Framework/TranspilationPass.h"
#include "Transpiler/Layout/LayoutPass.h"
#include "Transpiler/Optimization/OptimizationPass.h"
#include "Transpiler/Routing/RoutingPass.h"
#include "Transpiler/Translation/BasicTranslationPass.h"
#include "Transpiler/Unrolling/InitPass.h"

namespace Zorvex3 {

class DefaultTranspilationPasses {
public:
    DefaultTranspilationPasses() = default;
    virtual ~DefaultTranspilationPasses() = default;

    /// [unrolling, pre-optimisation, layout, routing, post-optimisation]; the
    /// translation and scheduling passes are built but not listed.
    std::vector<std::reference_wrapper<TranspilationPass>> get_transpilation_passes() const;

    // Built in this order when the module loads, destroyed in reverse at exit.
    static InitPass m_init_pass;
    static LayoutPass m_layout_pass;
    static RoutingPass m_routing_pass;
    static BasicTranslationPass m_translation_pass;
    static OptimizationPass m_pre_optimization_pass;
    static OptimizationPass m_post_optimization_pass;
    static SchedulingPass m_scheduling_pass;
};

} // namespace Zorvex3
