#include "platform/ulm/brokerControl.h"
#include "platform/ulm/tObject.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using nQVULM100::tClass;
using nQVULM100::tObject;

// The abstract classes of the table; every other registered name makes an object.
const std::set<std::string> kAbstract = {
    "nQVKOR100::iCommand", "nQVKOR100::tCA2Command", "nQVKOR100::tCA3Command", "nQVKOR100::tRelayState"};

TEST(RegisteredClasses, AbstractOnesRefuseAndTheOthersMakeObjectsOfTheirOwnClass)
{
    nQVTest::tLeakCheck leaks;
    for (const std::string& name : nQVULM100::nTest::registeredClassNames()) {
        i32 code = 0;
        tClass type = tClass::forName(name.c_str(), code);
        tObject* object = type.newInstance(code);
        if (kAbstract.contains(name)) {
            EXPECT_EQ(code, -88306) << name;
            EXPECT_EQ(object, nullptr) << name;
            continue;
        }
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(code, 0) << name;
        EXPECT_EQ(object->getClass(code), type) << name;
        EXPECT_STREQ(object->getClass(code).getName(), name.c_str());
        type.deleteInstance(object, code);
    }
}

TEST(RegisteredClasses, CreateNothingOnAStatusThatHoldsAnError)
{
    nQVTest::tLeakCheck leaks;
    for (const std::string& name : nQVULM100::nTest::registeredClassNames()) {
        i32 code = 0;
        tClass type = tClass::forName(name.c_str(), code);
        nQVVEK100::nTest::failAllocation(0);
        u64 calls = nQVVEK100::nTest::allocatorCounts().calls;
        code = -1;
        EXPECT_EQ(type.implementation()->create()(code), nullptr) << name;
        EXPECT_EQ(code, -1) << name;
        EXPECT_EQ(nQVVEK100::nTest::allocatorCounts().calls, calls) << name;
    }
}

}  // namespace
