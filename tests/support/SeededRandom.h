#pragma once
// A fixture whose tests draw every random source of the framework from a fixed
// seed, so that a failure repeats draw for draw.
#include <gtest/gtest.h>

#include "Utils/RandomEngine.h"

namespace tavrin_test {

class SeededRandom : public ::testing::Test {
protected:
    void SetUp() override { Zorvex3::set_random_seed(20240523); }
    void TearDown() override { Zorvex3::clear_random_seed(); }
};

} // namespace tavrin_test
