/*
 * Defines the shared default pass objects and hands out the list a Transpiler runs. Because they
 * are static members, every Transpiler refers to the same objects.
 */
#include "Transpiler/Framework/DefaultTranspilationPasses.h"

namespace Zorvex3 {

// One unit defines all seven, so they are built in this order.
InitPass DefaultTranspilationPasses::m_init_pass("default", 1);
LayoutPass DefaultTranspilationPasses::m_layout_pass("default", 1);
RoutingPass DefaultTranspilationPasses::m_routing_pass("default", 1);
BasicTranslationPass DefaultTranspilationPasses::m_translation_pass("default", 1);
OptimizationPass DefaultTranspilationPasses::m_pre_optimization_pass("pre", 1);
OptimizationPass DefaultTranspilationPasses::m_post_optimization_pass("post", 1);
SchedulingPass DefaultTranspilationPasses::m_scheduling_pass("default", 1);

std::vector<std::reference_wrapper<TranspilationPass>> DefaultTranspilationPasses::get_transpilation_passes() const
{
    // Translation and scheduling are built but left out: the list is init, pre-optimization,
    // layout, routing, post-optimization.
    return {m_init_pass, m_pre_optimization_pass, m_layout_pass, m_routing_pass, m_post_optimization_pass};
}

} // namespace Zorvex3
