/*
 * Checks that a command can be made from its class name and that a failed request gives null with
 * the right code. The fixture registers a command class with the broker for each test, so that a
 * name is known to resolve. The status is a plain integer that goes in as well as out: an error
 * already in it stops the creation.
 */
#include "registry/createCommandByName.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVTESK100::tStatus2;

// A command class of the test's own, registered for the test's length.
class tTestCommand : public nQVULM100::tBrokerClass<tTestCommand, iCommand> {
public:
    // The tests look the class up by this string, so it has to match the name it is registered
    // under.
    static constexpr const char* kClassName = "nQVKOR100::tTestCommand";
    // The overrides are empty because the command is only created and deleted; they are there to
    // make the class concrete.
    void getImmediateCommands(u32, u32, u32, tSwitchState&, tCommandList&, tStatus2&) noexcept override { }
    u32 getImmediateCommands(const tRelayActions&, tCommandList&, tSwitchState&, u32, tStatus2&) noexcept override
    {
        return 0;
    }
    void getScanningCommands(
        const tRelayActions&, tActionTableSpecification*, tCommandList&, tSwitchState&, tStatus2&) noexcept override
    {
    }
    void getSwitchStateTransitionCommands(tCommandList&, tSwitchState&, tSwitchStateTransition,
        tSwitchStateTransitionOptimizationType, tStatus2&) noexcept override
    {
    }
    u32 getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(tStatus2&) noexcept override { return 0; }
};

class CreateCommandByName : public ::testing::Test {
protected:
    // Runs after the leak check member is constructed, and the destructor body unregisters before
    // that member is destroyed, so the registration lies wholly within the check.
    CreateCommandByName() { nQVULM100::tRegistration<tTestCommand>::registerClass(); }
    ~CreateCommandByName() override { nQVULM100::tRegistration<tTestCommand>::unregisterClass(); }
    nQVTest::tLeakCheck leaks;
};

TEST_F(CreateCommandByName, MakesACommandOfTheNamedClass)
{
    i32 status = 0;
    iCommand* command = createCommandByName(tTestCommand::kClassName, status);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_NE(nQVULM100::brokerCast<tTestCommand>(command), nullptr);
    // The command goes back through its own class, the counterpart of its creation by the broker.
    command->getClass(status).deleteInstance(command, status);
}

TEST_F(CreateCommandByName, RefusesWhatIsNoCommand)
{
    struct tCase {
        const char* name;
        i32 expected;
    };
    for (tCase c : {tCase{"nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u32 >", -89000},  // deleted again
             tCase{"nQVKOR100::iCommand", -88306},  // abstract: the broker's code, no -89000
             tCase{"nQVKOR100::tNoSuchCommand", nQVULM100::kStatusClassNotFound}}) {
        i32 status = 0;
        EXPECT_EQ(createCommandByName(c.name, status), nullptr) << c.name;
        EXPECT_EQ(status, c.expected) << c.name;
    }
    i32 failed = -7;
    // The name is valid here, so only the held -7 can be the reason for the null, and it is left
    // as it was.
    EXPECT_EQ(createCommandByName(tTestCommand::kClassName, failed), nullptr);
    EXPECT_EQ(failed, -7);
}

}  // namespace
