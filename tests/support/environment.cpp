// Every test runs with the module's static state built, as after DllInitialize.
#include "package/staticObjects.h"

#include <gtest/gtest.h>

namespace {

class tStaticObjectsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { nQVKOR100::initializeStaticObjects(); }
    void TearDown() override { nQVKOR100::destroyStaticObjects(); }
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new tStaticObjectsEnvironment);

}  // namespace
