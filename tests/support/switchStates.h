// Switch states loaded from a topology, and what they serialise, as images to compare.
#pragma once

#include "connectionState/tSwitchState.h"
#include "host/topology/tTopology.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "platform/vek/memory.h"

#include <gtest/gtest.h>

#include <memory>

namespace nQVTest {

using tSwitchStatePtr = std::unique_ptr<nQVKOR100::tSwitchState, nQVVEK100::tKernelDelete>;

// A new switch state of the topology's relay-state class, read from the topology's stream. Null
// when it cannot be allocated; the status tells how the construction and the reading went.
inline tSwitchStatePtr loadSwitchState(
    const std::vector<u8>& stream, const char* relayStateClass, nQVTESK100::tStatus2& status)
{
    tSwitchStatePtr state(new nQVKOR100::tSwitchState(relayStateClass, status));
    if (state == nullptr) return nullptr;
    nQVFENRA100::tParameterBlock block;
    block.load(stream.data(), stream.size());
    state->deserialize(block, status);
    return state;
}
inline tSwitchStatePtr loadSwitchState(const nQVHost::tTopology& topology, nQVTESK100::tStatus2& status)
{
    return loadSwitchState(topology.stream(), topology.relayStateClassName(), status);
}

inline std::vector<u8> serialized(const nQVKOR100::tSwitchState& state, nQVTESK100::tStatus2& status)
{
    nQVFENRA100::tParameterBlock block;
    state.serialize(block, status);
    return std::vector<u8>(block.data(), block.data() + block.getSize());
}

// What the switch state serialises, with the order of its maps taken out.
inline nQVHost::tSwitchStateImage contentOf(const nQVKOR100::tSwitchState& state)
{
    nQVTESK100::tStatus2 status;
    std::vector<u8> bytes = serialized(state, status);
    EXPECT_EQ(status.getCode(), 0) << "serialising the switch state";
    return nQVHost::normalized(nQVHost::decode(bytes));
}

}  // namespace nQVTest
