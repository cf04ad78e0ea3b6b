/*
 * Checks that the default pass list holds five passes in this order: an InitPass, an
 * OptimizationPass named "pre", a LayoutPass, a RoutingPass and an OptimizationPass named "post".
 * It also checks that separately built lists, and the class's static routing member, refer to the
 * same objects.
 */
#include "Transpiler/Framework/DefaultTranspilationPasses.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;

// True when the pass's dynamic type is Pass or derives from it.
template <typename Pass> bool is(const TranspilationPass& pass)
{
    return dynamic_cast<const Pass*>(&pass) != nullptr;
}

TEST(DefaultTranspilationPasses, ListsUnrollingOptimisationLayoutRoutingOptimisationOnTheSharedObjects)
{
    const auto passes = DefaultTranspilationPasses().get_transpilation_passes();
    ASSERT_EQ(passes.size(), 5u);
    EXPECT_TRUE(is<InitPass>(passes[0]));
    EXPECT_TRUE(is<OptimizationPass>(passes[1]) && passes[1].get().name() == "pre");
    EXPECT_TRUE(is<LayoutPass>(passes[2]));
    EXPECT_TRUE(is<RoutingPass>(passes[3]));
    EXPECT_TRUE(is<OptimizationPass>(passes[4]) && passes[4].get().name() == "post");
    // Every list refers to the same process-wide objects.
    EXPECT_EQ(&passes[3].get(), &DefaultTranspilationPasses().get_transpilation_passes()[3].get());
    EXPECT_EQ(&passes[3].get(), static_cast<TranspilationPass*>(&DefaultTranspilationPasses::m_routing_pass));
}

} // namespace
