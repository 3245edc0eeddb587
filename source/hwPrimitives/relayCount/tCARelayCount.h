// The relay counters of CA2 and CA3 modules, and the read-back of their relay banks.
//
// A counter is read by selecting the relay (its position in the bank in bits 0 to 2 of the counter
// select, its bank above) and reading the counter value once the module is ready. The counter
// memory belongs to the module until an access request (bit 1 of the control register) hands it to
// the driver. A CA2 module keeps its counters in its EEPROM, 4 bytes a relay, least significant
// first; a preset is written there and the module takes it back on the bit-8 pulse. A CA3 module
// takes a preset through the counter registers and stores its counters on request (bit 2).
//
// None of these owns its storages, module status or EEPROM.
#pragma once

#include "connectionState/tRelayNamesAndID.h"
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"
#include "interfaces/iReadHWRelayState.h"
#include "interfaces/iRelayCount.h"
#include "registers/iEEPROM.h"
#include "registers/tHWStorageWithSimulation.h"

namespace nQVKOR100 {

class tCommonCARelayCount : public iRelayCount {
public:
    static constexpr u64 kAccessLimit = 215000;

    u32 getRelayCount(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept override;
    void endAccess(tStatus2& status) noexcept override;
    void beginAccess(tStatus2& status) noexcept override;

protected:
    tCommonCARelayCount(tCommonCA2AndCA3ModuleStatus& moduleStatus, tHWStorageWithSimulation& control,
        iHWStorage& select, iHWStorage& value) noexcept
        : moduleStatus_(moduleStatus), control_(control), select_(select), value_(value)
    {
    }

    tCommonCA2AndCA3ModuleStatus& moduleStatus_;
    tHWStorageWithSimulation& control_;
    iHWStorage& select_;
    iHWStorage& value_;
};

class tCA2RelayCount final : public tCommonCARelayCount {
public:
    tCA2RelayCount(tCommonCA2AndCA3ModuleStatus& moduleStatus, tHWStorageWithSimulation& control, iHWStorage& select,
        iHWStorage& value, iEEPROM* eeprom, tStatus2& status) noexcept;

    // Writes the preset into the module EEPROM; -200193 without an EEPROM or while the control
    // register is simulated, -223100 for a relay whose counter lies beyond the EEPROM.
    void setRelayCount(tNameView relay, const tRelayNamesAndID& relays, u32 count, tStatus2& status) noexcept override;
    // -200193: the module keeps its counters itself.
    void storeCounters(tStatus2& status) noexcept override;

private:
    iEEPROM* eeprom_;
};

class tCA3RelayCount final : public tCommonCARelayCount {
public:
    tCA3RelayCount(tCA3ModuleStatus& moduleStatus, tHWStorageWithSimulation& control, iHWStorage& select,
        iHWStorage& value, u32 simulated, tStatus2& status) noexcept;

    // -200193 on a simulated module.
    void setRelayCount(tNameView relay, const tRelayNamesAndID& relays, u32 count, tStatus2& status) noexcept override;
    void storeCounters(tStatus2& status) noexcept override;

private:
    tCA3ModuleStatus& ca3Status_;
    u32 simulated_;
};

// A bank's state word holds three bits a relay (relay k at bits 3k to 3k + 2), whose low two are
// its code: 1 closed, 2 open, 0 or 3 not known.
class tCA2ReadHWRelayState final : public iReadHWRelayState {
public:
    tCA2ReadHWRelayState(
        tCommonCA2AndCA3ModuleStatus& moduleStatus, iHWStorage& select, iHWStorage& data, tStatus2& status) noexcept;

    u32 getStateOfBank(u32 bank, tStatus2& status) noexcept override;
    tState getStateOfRelay(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept override;
    tState getStateOfRelayFromBankState(
        tNameView relay, const tRelayNamesAndID& relays, u32 bankState, tStatus2& status) noexcept override;
    void setStateOfRelayOnBankState(tNameView relay, const tRelayNamesAndID& relays, u32& bankState, tState state,
        tStatus2& status) noexcept override;

private:
    tCommonCA2AndCA3ModuleStatus& moduleStatus_;
    iHWStorage& select_;
    iHWStorage& data_;
};

}  // namespace nQVKOR100
