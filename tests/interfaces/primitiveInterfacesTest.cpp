/*
 * Checks what the command, FIFO, module status and immediate mode interfaces give a class that
 * overrides only what it must: the registry entry, casts by class id, and the default method
 * bodies. The tests share no objects. Each builds its own double on the stack and reads the
 * outcome from a status, a returned pointer or value, or the double's call log.
 */
#include "interfaces/iCommand.h"
#include "interfaces/iFIFOPrimitive.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iModuleStatus.h"
#include "tests/support/leakCheck.h"
#include "tests/support/primitiveDoubles.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVULM100::castableCast;
using nQVULM100::tCastableClass;

TEST(CommandInterface, IsAbstractByName)
{
    nQVTest::tLeakCheck leaks;
    i32 code = 0;
    nQVULM100::tClass type = nQVULM100::tClass::forName("nQVKOR100::iCommand", code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(type.getClassID(), iCommand::classID());
    // Looking the class up by name succeeds although it is abstract; only creating an instance
    // fails, with a null pointer and an error in the same code that was 0 until here.
    EXPECT_EQ(type.newInstance(code), nullptr);
    EXPECT_EQ(code, -88306);
}

TEST(CommandInterface, CastsByClassIDAndAddsNoTerminalActionsByDefault)
{
    nQVTest::tLeakCheck leaks;
    nQVTest::tCallLog log;
    nQVTest::tRecordingCommand command(log);
    nQVULM100::tObject* object = command.___ULMGetTObject();
    // The cast starts from the object's root pointer, so comparing with static_cast also checks
    // that the result points at the iCommand part of the double.
    EXPECT_EQ(nQVULM100::brokerCast<iCommand>(object), static_cast<iCommand*>(&command));
    EXPECT_EQ(nQVULM100::brokerCast<nQVULM100::iCloneable>(object), nullptr);

    tStatus2 status;
    tTerminalActions actions;
    // The default body must add no actions, report nothing and reach none of the calls the double
    // logs.
    command.getCommandExpandedTerminalActions(tAction::kSettle, actions, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(log.empty());
}

// A FIFO primitive, a variant of it, and an unrelated one: each answers its own id and its bases'.
class tFIFO : public tCastableClass<tFIFO, iFIFOPrimitive> {
public:
    // These stubs only make the class concrete; the tests below cast it and call none of them.
    void prepareScanSwitchState(tSwitchState&, tStatus2&) noexcept override { }
    void loadCommands(const tCommandList&, u32, tStatus2&) noexcept override { }
    void start(tStatus2&) noexcept override { }
    u32 isArmed(tStatus2&) noexcept override { return 0; }
    void stop(tStatus2&) noexcept override { }
    void waitUntilIdle(u32, tStatus2&) noexcept override { }
    void endScan(tStatus2&) noexcept override { }
    u32 hasHardwareFIFO(tStatus2&) noexcept override { return 1; }
    u32 isWaitingForTrigger(tStatus2&) noexcept override { return 0; }
    u32 isDone(tStatus2&) noexcept override { return 0; }
    void softwareTrigger(tStatus2&) noexcept override { }
    void getFIFOSpace(u32&, u32&, u32&, tStatus2&) noexcept override { }
};
// The two variants add nothing but an id of their own, so a cast can tell them apart only by that
// id.
class tFIFOVariant final : public tCastableClass<tFIFOVariant, tFIFO> { };
class tOtherFIFO final : public tCastableClass<tOtherFIFO, tFIFO> { };

TEST(FIFOPrimitiveInterface, AnswersTheIDsOfItsClassAndBases)
{
    tFIFOVariant variant;
    iFIFOPrimitive* primitive = &variant;
    EXPECT_EQ(castableCast<iFIFOPrimitive>(primitive), primitive);
    EXPECT_EQ(castableCast<tFIFO>(primitive), static_cast<tFIFO*>(&variant));
    EXPECT_EQ(castableCast<tFIFOVariant>(primitive), &variant);
    // Sharing the base tFIFO is not enough: a sibling's id must be refused.
    EXPECT_EQ(castableCast<tOtherFIFO>(primitive), nullptr);

    tFIFO plain;
    // The casts work through a const pointer too, and an object of the base class does not answer
    // to the id of a derived one.
    const iFIFOPrimitive* base = &plain;
    EXPECT_EQ(castableCast<tFIFO>(base), &plain);
    EXPECT_EQ(castableCast<tFIFOVariant>(base), nullptr);
    EXPECT_EQ(castableCast<tFIFO>(static_cast<iFIFOPrimitive*>(nullptr)), nullptr);
}

TEST(ModuleStatusInterface, RefusesToExtendASettleWindowByDefault)
{
    nQVTest::tCallLog log;
    nQVTest::tRecordingModuleStatus moduleStatus(log);
    tStatus2 status;
    moduleStatus.extendSettleWindow(352, status);
    EXPECT_EQ(status.getCode(), -223100);
    EXPECT_STREQ(status.getComponent(), "qvkork");

    // An error already in the status must survive: the default refusal may not replace -50352 with
    // its own code.
    tStatus2 failed;
    failed.setBareCode(-50352);
    moduleStatus.extendSettleWindow(352, failed);
    EXPECT_EQ(failed.getCode(), -50352);
}

TEST(ImmediateModePrimitiveInterface, AsksForNoSettleWaitByDefault)
{
    class tPlain final : public iImmediateModePrimitive {
    public:
        void setCommands(const tCommandList&, tStatus2&) noexcept override { }
        void setWFSCommand(const tCommandList&, tStatus2&) noexcept override { }
        u32 hasImmediateExecuteTime(tStatus2&) noexcept override { return 0; }
        void setImmediateExecuteTime(u32, u32, tStatus2&) noexcept override { }
        void clearImmediateExecuteTime(tStatus2&) noexcept override { }
    } plain;
    // tPlain leaves needsSettleWait out, so this answer comes from the interface itself.
    EXPECT_EQ(plain.needsSettleWait(), 0u);
}

}  // namespace
