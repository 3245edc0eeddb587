// What the command tests share: relay actions written out, command objects created by their
// registered names, devices whose relay kN has the number N, the relay state read back, and the
// fixture of a test that runs steps through one command object.
#pragma once

#include "connectionState/tSwitchState.h"
#include "host/topology/tTopology.h"
#include "interfaces/iCommand.h"
#include "platform/ulm/tObject.h"
#include "status/tStatus.h"
#include "tests/support/leakCheck.h"
#include "tests/support/switchStates.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace nQVTest {

using nQVKOR100::tAction;

// One relay action as a test writes it.
struct tStep {
    u32 type;
    std::u16string relay = {};
    u32 time = 0;
    u32 trigger = 0;
};

inline std::u16string relayName(u32 number) { return nQVHost::numbered(u"k", number); }

inline tStep settle() { return {tAction::kSettle}; }
inline tStep passThrough() { return {tAction::kPassThrough}; }
inline tStep delay(u32 micros) { return {tAction::kDelay, {}, micros}; }
inline tStep generateTrigger(u32 trigger = 0) { return {tAction::kGenerateTrigger, {}, 0, trigger}; }
inline tStep waitForTrigger(u32 trigger = 0) { return {tAction::kWaitForTrigger, {}, 0, trigger}; }
inline tStep openRelay(std::u16string relay) { return {tAction::kOpenRelay, std::move(relay)}; }
inline tStep closeRelay(std::u16string relay) { return {tAction::kCloseRelay, std::move(relay)}; }
inline tStep openRelay(u32 relay) { return openRelay(relayName(relay)); }
inline tStep closeRelay(u32 relay) { return closeRelay(relayName(relay)); }
inline tStep connect() { return {tAction::kConnect}; }

inline nQVKOR100::tRelayActions actionsOf(const std::vector<tStep>& steps)
{
    nQVKOR100::tRelayActions actions;
    for (const tStep& step : steps) {
        nQVKOR100::tRelayAction action;
        action.type = step.type;
        action.trigger = step.trigger;
        action.time = step.time;
        action.relay = nQVKOR100::tName(step.relay);
        actions.pushBack(action);
    }
    return actions;
}

// A command object created by its registered name; deleted through the broker.
struct tCommandDelete {
    void operator()(nQVKOR100::iCommand* command) const
    {
        i32 status = 0;
        nQVULM100::tObject* object = command->___ULMGetTObject();
        object->getClass(status).deleteInstance(object, status);
    }
};
using tCommandPtr = std::unique_ptr<nQVKOR100::iCommand, tCommandDelete>;

inline tCommandPtr createCommand(const char* className)
{
    i32 status = 0;
    nQVULM100::tObject* object = nQVULM100::tClass::forName(className, status).newInstance(status);
    EXPECT_EQ(status, 0) << className;
    auto* command = nQVULM100::brokerCast<nQVKOR100::iCommand>(object);
    EXPECT_NE(command, nullptr) << className;
    return tCommandPtr(command);
}

inline std::vector<u32> wordsOf(const nQVKOR100::tCommandList& commands)
{
    return std::vector<u32>(commands.begin(), commands.end());
}

// Declares the relays kN with number N for every N below `relays`.
inline void declareRelays(nQVHost::tTopology& device, u32 relays)
{
    for (u32 n = 0; n < relays; ++n) device.relay(relayName(n), n);
}

inline tSwitchStatePtr load(const nQVHost::tTopology& device)
{
    nQVTESK100::tStatus2 status;
    tSwitchStatePtr state = loadSwitchState(device, status);
    EXPECT_EQ(status.getCode(), 0) << "loading the switch state";
    return state;
}

inline u32 closedOf(nQVKOR100::tSwitchState& state, u32 bank)
{
    nQVTESK100::tStatus2 status;
    return state.getRelayStateRef(status).getClosedRelaysOfBank(bank, status);
}

inline u32 drivenOf(nQVKOR100::tSwitchState& state, u32 bank)
{
    nQVTESK100::tStatus2 status;
    const auto* found = state.getRelayStateRef(status).getBanks().map().find(bank);
    return found == nullptr ? 0 : found->getDrivenRelays(status);
}

// What a command call may change, to tell whether it left the relay state as it found it.
inline nQVHost::tRelayStateImage relayStateOf(const nQVKOR100::tSwitchState& state)
{
    return contentOf(state).relayState;
}

// A command test: the device it declares, its loaded switch state, a command object and the words
// of the last call.
class tCommandTest : public ::testing::Test {
protected:
    // The immediate words of the steps, with relay usage counted; a drive limit may not be exceeded.
    std::vector<u32> run(const std::vector<tStep>& steps)
    {
        EXPECT_EQ(command->getImmediateCommands(actionsOf(steps), words, *state, 1, status), 0u);
        return wordsOf(words);
    }

    tLeakCheck leaks;
    nQVHost::tTopology device;
    tSwitchStatePtr state;
    tCommandPtr command;
    nQVKOR100::tCommandList words;
    nQVTESK100::tStatus2 status;
};

}  // namespace nQVTest
