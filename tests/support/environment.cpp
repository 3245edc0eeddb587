// Every test runs with the module loaded, as after DllInitialize and the module main's start.
#include "tests/support/module.h"

#include <gtest/gtest.h>

namespace nQVTest {

nQVHost::tModuleLoader& testModule()
{
    static nQVHost::tModuleLoader loader;
    return loader;
}

}  // namespace nQVTest

namespace {

class tModuleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(nQVTest::testModule().load(), 0); }
    void TearDown() override { nQVTest::testModule().unload(); }
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new tModuleEnvironment);

}  // namespace
