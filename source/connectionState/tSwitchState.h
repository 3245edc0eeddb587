// The per-device model of a switch module: its relays and relay names, its channels and their
// usage, which channels are connected and along which paths, the MUX lists, the relay lists of
// direct connections, the per-relay state, the timing values and a few device-wide flags.
//
// It owns its members and its relay-state object; it only refers to the command object, the
// immediate-mode primitive and the module status, which belong to the driver and the registries.
// It has no lock: whoever borrows it from its registry entry holds it alone.
#pragma once

#include "connectionState/tConnectionStateMatrix.h"
#include "connectionState/tMUXList.h"
#include "connectionState/tRelayActionsForDirectConnection.h"
#include "connectionState/tRelayNamesAndID.h"
#include "connectionState/tRelayState.h"
#include "connectionState/tSwitchChannels.h"
#include "interfaces/iCommand.h"
#include "interfaces/tTimingInfo.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tGUID.h"

namespace nQVMARL100 {

using tBreakMode = u32;

}  // namespace nQVMARL100

namespace nQVKOR100 {

class iImmediateModePrimitive;
class iModuleStatus;

class tSwitchState : public nQVVEK100::tKernelObject {
public:
    // Builds the members and creates the relay-state object by its registered class name.
    tSwitchState(const char* relayStateClassName, nQVTESK100::tStatus2& status) noexcept;
    // Copies every member but the break mode; the copy clones the relay state and shares the three
    // references.
    tSwitchState(const tSwitchState& other, nQVTESK100::tStatus2& status) noexcept;
    virtual ~tSwitchState();
    tSwitchState(const tSwitchState&) = delete;
    tSwitchState& operator=(const tSwitchState&) = delete;

    tRelayNamesAndID& getRelayNamesAndIDRef(nQVTESK100::tStatus2&) noexcept { return relayNames_; }
    tMUXList& getMUXListRef(nQVTESK100::tStatus2&) noexcept { return muxList_; }
    tConnectionStateMatrix& getConnectionStateMatrixRef(nQVTESK100::tStatus2&) noexcept { return matrix_; }
    tSwitchChannels& getSwitchChannelsRef(nQVTESK100::tStatus2&) noexcept { return channels_; }
    tRelayActionsForDirectConnection& getRelayActionsForDirectConnectionRef(nQVTESK100::tStatus2&) noexcept
    {
        return directConnections_;
    }
    tTimingInfo& getTimingInfoRef(nQVTESK100::tStatus2&) noexcept { return timingInfo_; }
    tName& getTopologyNameRef(nQVTESK100::tStatus2&) noexcept { return topologyName_; }
    u32& getxx46MakeSureHWIsResetBeforeScanningInIndepRef(nQVTESK100::tStatus2&) noexcept
    {
        return resetBeforeScanning_;
    }
    u32& getIsNonLatchingSwitchRef(nQVTESK100::tStatus2&) noexcept { return nonLatchingSwitch_; }
    i32& getRelayDriveLimitOverrideRef(nQVTESK100::tStatus2&) noexcept { return driveLimitOverride_; }
    tRelayState& getRelayStateRef(nQVTESK100::tStatus2&) noexcept { return *relayState_; }
    bool hasRelayState() const noexcept { return relayState_ != nullptr; }

    nQVULM100::tGUID getDeviceGUID(nQVTESK100::tStatus2&) const noexcept { return deviceGUID_; }
    u32 isDirty(nQVTESK100::tStatus2& status) const noexcept;
    void setDirty(nQVTESK100::tStatus2& status) noexcept;
    void setBreakMode(nQVMARL100::tBreakMode mode, nQVTESK100::tStatus2& status) noexcept;
    nQVMARL100::tBreakMode getBreakMode(nQVTESK100::tStatus2&) const noexcept { return breakMode_; }
    void setPwrDownLatchRelaysAfterSettling(u32 value, nQVTESK100::tStatus2& status) noexcept;
    u32 getPwrDownLatchRelaysAfterSettling(nQVTESK100::tStatus2& status) const noexcept;

    void initialize(iCommand* command, iImmediateModePrimitive* immediate, iModuleStatus* moduleStatus,
        const nQVULM100::tGUID& deviceGUID, nQVTESK100::tStatus2& status) noexcept;
    void initializeMembers(iCommand* command, iImmediateModePrimitive* immediate, iModuleStatus* moduleStatus,
        const nQVULM100::tGUID& deviceGUID, nQVTESK100::tStatus2& status) noexcept;
    void initializeHardware(nQVTESK100::tStatus2& status) noexcept;
    // Drives every relay to the recorded state, whatever the hardware holds now.
    void resetSwitch(nQVTESK100::tStatus2& status) noexcept;
    // Brings the hardware to the recorded state, telling the command object whether the hardware's
    // present state is known.
    void restoreSwitchState(tSwitchStateTransitionOptimizationType optimization, nQVTESK100::tStatus2& status) noexcept;

    void serialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) const noexcept;
    void deserialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) noexcept;

    iCommand* getCommand() const noexcept { return command_; }
    iImmediateModePrimitive* getImmediateModePrimitive() const noexcept { return immediate_; }
    iModuleStatus* getModuleStatus() const noexcept { return moduleStatus_; }

private:
    void driveHardware(tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept;
    void checkChannelsAreIndexed(nQVTESK100::tStatus2& status) const noexcept;
    // True when a member map could not allocate what it holds.
    bool membersFailed() const noexcept;

    u32 hardwareStateValid_ = 0;
    tRelayNamesAndID relayNames_;
    tMUXList muxList_;
    tConnectionStateMatrix matrix_;
    tSwitchChannels channels_;
    tRelayActionsForDirectConnection directConnections_;
    tTimingInfo timingInfo_;
    tName topologyName_;
    u32 resetBeforeScanning_ = 1;
    u32 nonLatchingSwitch_ = 0;
    nQVULM100::tGUID deviceGUID_;
    nQVMARL100::tBreakMode breakMode_ = 0;  // set by deserialize and setBreakMode before any use
    u32 powerDownLatch_ = 0;
    i32 driveLimitOverride_ = -2;
    iCommand* command_ = nullptr;
    iImmediateModePrimitive* immediate_ = nullptr;
    iModuleStatus* moduleStatus_ = nullptr;
    tRelayState* relayState_ = nullptr;
};

// Creates a relay-state object of the class; null, with -89000, for a class that is not one.
tRelayState* createRelayStateByName(nQVULM100::tClass type, nQVTESK100::tStatus2& status) noexcept;

}  // namespace nQVKOR100
