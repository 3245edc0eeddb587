// The settings that the resource framework hands to a FIFO supervisor: which device scans and with
// which topology, the scan's terminal actions, the command class that encodes them, and the flags
// that shape the run. They cross from user mode as a broker stream, so every count in it is
// untrusted.
//
// The terminal-actions-held flag is 1 whenever the list is a real copy and 0 after a shallow copy,
// the form in which the supervisor keeps its settings (it needs the actions only to build the words).
#pragma once

#include "connectionState/tSwitchState.h"
#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "parser/tAction.h"
#include "platform/fenra/iPrimitiveSupervisor.h"
#include "platform/ulm/tGUID.h"
#include "platform/vek/tString.h"
#include "platform/vek/tVector.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using tNameVector = nQVVEK100::tVector<tName>;

class tFIFOSettings final : public nQVULM100::tBrokerClass<tFIFOSettings, nQVFENRA100::tPrimitiveSettings> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tFIFOSettings";
    static constexpr nQVMARL100::tBreakMode kDefaultBreakMode = 10110;

    tFIFOSettings() noexcept = default;
    tFIFOSettings(const tFIFOSettings& other) noexcept;
    tFIFOSettings& operator=(const tFIFOSettings& other) noexcept;
    ~tFIFOSettings() override = default;

    // Everything but the terminal actions, which are emptied; the held flag becomes 0.
    tFIFOSettings& shallowCopy(const tFIFOSettings& other) noexcept;

    const tTerminalActions& getTerminalPathActions(tStatus2&) const noexcept { return actions_; }
    void setTerminalPathActions(const tTerminalActions& actions, tStatus2& status) noexcept;
    u32 getTerminalActionsHeld() const noexcept { return actionsHeld_; }
    const tNameVector& getAccessoryAdditionalEmptyTerminals(tStatus2&) const noexcept { return accessoryTerminals_; }
    void setAccessoryAdditionalEmptyTerminals(const tNameVector& names, tStatus2& status) noexcept;
    const tName& getTopologyName(tStatus2&) const noexcept { return topologyName_; }
    void setTopologyName(tNameView name, tStatus2& status) noexcept;
    const nQVVEK100::tNString& getCommandClass(tStatus2&) const noexcept { return commandClass_; }
    void setCommandClass(std::string_view name, tStatus2& status) noexcept;

    u32 getMaxScanlistEntryExecuteTime(tStatus2&) const noexcept { return maxEntryExecuteTime_; }
    void setMaxScanlistEntryExecuteTime(u32 v, tStatus2& s) noexcept { set(maxEntryExecuteTime_, v, s); }
    u32 getContinuous(tStatus2&) const noexcept { return continuous_; }
    void setContinuous(u32 v, tStatus2& s) noexcept { set(continuous_, v, s); }
    u32 getStartEnforcesWaitingForTrigger(tStatus2&) const noexcept { return startWaitsForTrigger_; }
    void setStartEnforcesWaitingForTrigger(u32 v, tStatus2& s) noexcept { set(startWaitsForTrigger_, v, s); }
    u32 getReserveHVAB(tStatus2&) const noexcept { return reserveHVAB_; }
    void setReserveHVAB(u32 v, tStatus2& s) noexcept { set(reserveHVAB_, v, s); }
    const nQVULM100::tGUID& getDeviceGUID(tStatus2&) const noexcept { return deviceGUID_; }
    void setDeviceGUID(const nQVULM100::tGUID& guid, tStatus2& status) noexcept;
    nQVMARL100::tBreakMode getBreakMode(tStatus2&) const noexcept { return breakMode_; }
    void setBreakMode(nQVMARL100::tBreakMode v, tStatus2& s) noexcept { set(breakMode_, v, s); }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    bool failed() const noexcept;

private:
    static void set(u32& member, u32 value, tStatus2& status) noexcept
    {
        if (status.isNotFatal()) member = value;
    }
    void copyAllButActions(const tFIFOSettings& other) noexcept;

    tTerminalActions actions_;
    u32 actionsHeld_ = 1;
    tNameVector accessoryTerminals_;
    tName topologyName_;
    nQVVEK100::tNString commandClass_;
    u32 maxEntryExecuteTime_ = 0;  // microseconds
    u32 continuous_ = 1;
    u32 startWaitsForTrigger_ = 0;
    u32 reserveHVAB_ = 0;  // take the global scan lock
    nQVULM100::tGUID deviceGUID_;
    nQVMARL100::tBreakMode breakMode_ = kDefaultBreakMode;
};

}  // namespace nQVKOR100
