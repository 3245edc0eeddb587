/*
 * Runs a register-based switch driver on doubles that write their steps to one shared control,
 * reached through bench(), in place of hardware. Many of the overrides go through hook, which logs
 * the call as text and fails it when a test has stored a failure under that same text.
 * tDriverBench resets the control and registers the command and driver classes, and createDriver
 * then makes the driver by class name and initialises it. A created driver must go before its
 * bench does: its destructor still logs, and the bench's destructor unregisters its class and
 * clears the control.
 */
#include "tests/support/driverBench.h"

#include "connectionState/tSwitchState.h"
#include "registry/registries.h"

#include <gtest/gtest.h>

namespace nQVTest {

using nQVKOR100::tAction;
using nQVTESK100::tStatus2;

// One control for the whole program, built on the first call. It outlives each test, so its
// contents last until a tDriverBench replaces them.
tBenchControl& bench()
{
    static tBenchControl control;
    return control;
}

void tBenchControl::hook(const std::string& call, tStatus2& status)
{
    // A call that arrives with a fatal status leaves no log line, so a step missing from the log
    // may have been called after a failure.
    if (status.isFatal()) return;
    log.push_back(call);
    // The key is the whole text, numbers included: a failure stored under "settle" does not touch
    // "settle within 500".
    auto failure = failures.find(call);
    if (failure != failures.end()) endWith(failure->second, status);
}

// The command.

u32 tBenchCommand::getImmediateCommands(const nQVKOR100::tRelayActions& actions, nQVKOR100::tCommandList& commands,
    nQVKOR100::tSwitchState& state, u32 usageCounting, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    u32 closes = 0;
    for (const auto& action : actions) closes += action.type == tAction::kCloseRelay ? 1 : 0;
    bench().log.push_back("encode " + std::to_string(actions.size()) + " usage " + std::to_string(usageCounting));
    // Only closes count against the limit. With a limit of 2 and three closes the answer is 1, the
    // encode line is logged, and neither the relay state nor the command list has changed.
    if (closes > bench().driveLimit) return 1;
    nQVKOR100::tRelayState& relayState = state.getRelayStateRef(status);
    const nQVKOR100::tRelayNamesAndID& relays = state.getRelayNamesAndIDRef(status);
    for (const auto& action : actions) {
        if (action.type == tAction::kOpenRelay || action.type == tAction::kCloseRelay) {
            bool close = action.type == tAction::kCloseRelay;
            u32 number = relays.getRelayNumber(action.relay.str(), status);
            // The state and the usage count follow the encoding itself, before any command word
            // has been executed.
            relayState.setStateOfRelayInBank(relayState.getBankOfRelay(number, status),
                relayState.getIndexInBank(number, status), close ? nQVKOR100::kClosed : nQVKOR100::kOpen, usageCounting,
                status);
            commands.pushBack((close ? kCloseWord : kOpenWord) | number);
        } else {
            // The type goes in the top byte and the time below it: type 3 with time 500 gives
            // 0x030001F4. A time of 0x1000000 or more would run into the type.
            commands.pushBack((action.type << 24) | action.time);
        }
    }
    // Looked up under plain "encode", since the log line carries counts. The failure comes after
    // the loop, so the caller sees a failed status together with words already in the list and a
    // state already changed.
    auto failure = bench().failures.find("encode");
    if (failure != bench().failures.end()) endWith(failure->second, status);
    return 0;
}

void tBenchCommand::getSwitchStateTransitionCommands(nQVKOR100::tCommandList& commands, nQVKOR100::tSwitchState&,
    nQVKOR100::tSwitchStateTransition, nQVKOR100::tSwitchStateTransitionOptimizationType, tStatus2& status) noexcept
{
    bench().hook("transition", status);
    commands.pushBack(kResetWord);
}

u32 tBenchCommand::getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(tStatus2&) noexcept
{
    return bench().executeTime;
}

// The primitives.

void tBenchModuleStatus::waitUntilSettled(u64 limit, tStatus2& status) noexcept
{
    bench().hook("settle within " + std::to_string(limit), status);
}

void tBenchModuleStatus::waitUntilSettled(tStatus2& status) noexcept { bench().hook("settle", status); }

u32 tBenchModuleStatus::isBusy(tStatus2& status) noexcept
{
    bench().hook("busy test", status);
    return bench().busy;
}

void tBenchFIFO::getFIFOSpace(u32& used, u32& free, u32& bits, tStatus2& status) noexcept
{
    bench().hook("fifo space", status);
    // Fixed figures that agree with each other, 3 + 29 = 32, and are filled in even when the hook
    // fails the call.
    used = 3;
    free = 29;
    bits = 32;
}

u32 tBenchRelayCount::getRelayCount(
    tNameView relay, const nQVKOR100::tRelayNamesAndID& relays, tStatus2& status) noexcept
{
    // The number is dropped; the lookup is made for its effect on the status. If that turns fatal,
    // the hook logs nothing and the answer is 0.
    relays.getRelayNumber(relay, status);
    bench().hook("count", status);
    // Indexing the map gives 0 for a relay whose count was never set, and adds an entry for it.
    return status.isFatal() ? 0 : bench().relayCounts[nQVHost::tText(relay)];
}

void tBenchRelayCount::setRelayCount(
    tNameView relay, const nQVKOR100::tRelayNamesAndID& relays, u32 count, tStatus2& status) noexcept
{
    relays.getRelayNumber(relay, status);
    bench().hook("set count", status);
    if (status.isNotFatal()) bench().relayCounts[nQVHost::tText(relay)] = count;
}

nQVKOR100::tState tBenchReadBack::getStateOfRelay(tNameView, const nQVKOR100::tRelayNamesAndID&, tStatus2&) noexcept
{
    return nQVKOR100::kOpen;
}

nQVKOR100::tState tBenchReadBack::getStateOfRelayFromBankState(
    tNameView, const nQVKOR100::tRelayNamesAndID&, u32, tStatus2&) noexcept
{
    return nQVKOR100::kOpen;
}

// The driver.

tBenchDriver::~tBenchDriver()
{
    // Each step gets a status of its own. With a shared one, a failure injected into the first
    // would make hook skip the others, and the log would lose them.
    tStatus2 dropped;
    destroyPrimitives(dropped);
    tStatus2 removal;
    unregisterPrimitives(removal);
    tStatus2 release;
    releaseHardware(release);
}

void tBenchDriver::initialize(const nQVULM100::tGUID& guid, u32 id, tStatus2& status) noexcept
{
    tRegisterBasedSwitchDriver::initialize(guid, id, status);
}

void tBenchDriver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    bench().hook("initialize hardware " + std::to_string(simulatedValue), status);
}

void tBenchDriver::releaseHardware(tStatus2& status) noexcept { bench().hook("release hardware", status); }

void tBenchDriver::createPrimitives(u32, nQVKOR100::tPrimitiveSet& set, u32 creationValue,
    const nQVKOR100::tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    bench().log.push_back("create primitives " + std::to_string(creationValue));
    bench().timing = timing;
    set.timing = new tBenchTiming;
    // The module status is built on a reference to the timing object, so the timing must exist
    // first and must not be null.
    set.moduleStatus = set.timing == nullptr ? nullptr : new tBenchModuleStatus(*set.timing);
    set.immediateMode = new tRecordingImmediate(bench().log);
    set.fifo = new tBenchFIFO;
    set.relayCount = new tBenchRelayCount;
    set.readHWRelayState = new tBenchReadBack;
    if (set.moduleStatus == nullptr || set.immediateMode == nullptr || set.fifo == nullptr || set.timing == nullptr ||
        set.relayCount == nullptr || set.readHWRelayState == nullptr)
        nQVKOR100::setOutOfMemory(status);
    // The key leaves out the creation value that the log line carries. An injected failure strikes
    // after the primitives are made, so the caller has a failed status and a filled set to deal
    // with.
    auto failure = bench().failures.find("create primitives");
    if (failure != bench().failures.end()) endWith(failure->second, status);
    bench().made = set;
}

void tBenchDriver::destroyPrimitives(tStatus2& status) noexcept { bench().hook("destroy primitives", status); }

u32 tBenchDriver::isSimulated(tStatus2&) noexcept { return bench().simulatedAnswer; }

void tBenchDriver::setSimulated(u32 value, tStatus2& status) noexcept
{
    bench().hook("set simulated " + std::to_string(value), status);
    // A failed change keeps the earlier answer, which isSimulated goes on giving.
    if (status.isNotFatal()) bench().simulatedAnswer = value;
}

void tBenchDriver::reserveRouting(tStatus2& status) noexcept { bench().hook("reserve routing", status); }
void tBenchDriver::reserveResources(tStatus2& status) noexcept { bench().hook("reserve resources", status); }
void tBenchDriver::releaseResources(tStatus2& status) noexcept { bench().hook("release resources", status); }

nQVKOR100::iAnalogBusReservation* tBenchDriver::getAnalogBusReservation(tStatus2& status) noexcept
{
    if (bench().reservation != nullptr) return bench().reservation;
    return tRegisterBasedSwitchDriver::getAnalogBusReservation(status);
}

u32 tBenchDriver::isImmediateExecuteTimeEnabled(tStatus2& status) noexcept
{
    // The test is whether a value is there, not whether it is nonzero: a wanted 0 still overrides
    // the base class.
    if (bench().executeTimeWanted) return *bench().executeTimeWanted;
    return tRegisterBasedSwitchDriver::isImmediateExecuteTimeEnabled(status);
}

void tBenchDriver::setArchitectureFlag(u32 value, tStatus2& status) noexcept
{
    // Logged first, then passed on: the base class runs even after an injected failure, with the
    // fatal status in hand.
    bench().hook("set architecture flag " + std::to_string(value), status);
    tRegisterBasedSwitchDriver::setArchitectureFlag(value, status);
}

u32 tBenchDriver::getArchitectureFlag(tStatus2& status) noexcept
{
    bench().hook("get architecture flag", status);
    return tRegisterBasedSwitchDriver::getArchitectureFlag(status);
}

// The bench.

tCreatedDriver::~tCreatedDriver()
{
    // The members are destroyed after this body, so requests outlives the driver it was built on.
    if (driver == nullptr) return;
    i32 code = 0;
    nQVULM100::tObject* object = driver->___ULMGetTObject();
    // The object came from its class's newInstance, so it goes back through the same class rather
    // than by a plain delete.
    object->getClass(code).deleteInstance(object, code);
}

// Needs a driver that is present and is a tBenchDriver, as the result of the cast is dereferenced
// unchecked.
tBenchDriver& tCreatedDriver::bench() const { return *nQVULM100::brokerCast<tBenchDriver>(driver->___ULMGetTObject()); }

tDriverBench::tDriverBench()
{
    // Clears logs, failures and answers left by earlier code before anything can be logged for
    // this test.
    bench() = tBenchControl();
    nQVULM100::tRegistration<tBenchCommand>::registerClass();
    nQVULM100::tRegistration<tBenchDriver>::registerClass();
}

tDriverBench::~tDriverBench()
{
    nQVULM100::tRegistration<tBenchDriver>::unregisterClass();
    nQVULM100::tRegistration<tBenchCommand>::unregisterClass();
    bench() = tBenchControl();
}

nQVHost::tConfiguration tDriverBench::configuration()
{
    nQVHost::tConfiguration configuration;
    // Must name the command class that the constructor registers.
    configuration.commandClass = tBenchCommand::kClassName;
    configuration.primitiveCreationValue = 7;
    return configuration;
}

// Needs a living tDriverBench, because the class is found by its registered name.
tCreatedDriver tDriverBench::createDriver(u32 deviceID)
{
    tCreatedDriver created;
    i32 code = 0;
    nQVULM100::tClass type = nQVULM100::tClass::forName(tBenchDriver::kClassName, code);
    nQVULM100::tObject* object = type.newInstance(code);
    created.driver = nQVULM100::brokerCast<nQVFENRA100::iDriver>(object);
    EXPECT_NE(created.driver, nullptr);
    created.requests = std::make_unique<nQVHost::tDriverRequests>(*created.driver);
    tStatus2 status;
    created.requests->initialize(kDriverGUID, deviceID, status);
    // A failed initialisation fails the test but the driver is still returned, so a test that
    // expects one has to send the request itself.
    EXPECT_EQ(status.getCode(), 0);
    return created;
}

}  // namespace nQVTest
