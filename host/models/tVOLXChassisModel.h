// A VOLX chassis as its communicator sees it: slots that hold modules, each with a module id, its
// registers and its EEPROMs (2048 bytes each, by EEPROM address). A slot whose module reads all ones
// answers the module id 0xFFFFFFFF; a slot that holds another module answers another id. The
// chassis logs its module-id reads and EEPROM accesses; the registers log their own.
#pragma once

#include "host/models/iRegisterSide.h"
#include "platform/tolm/chassisControl.h"

#include <map>

namespace nQVHost {

class tVOLXChassisModel final : public nQVTOLM100::nTest::iChassisModel {
public:
    static constexpr u32 kEEPROMBytes = 2048;
    static constexpr u32 kOtherModuleID = 0xBAD;

    struct tEEPROMAccess {
        bool write;
        u32 slot;
        u32 eeprom;
        u32 offset;
        u8 value;
    };

    // The registers must outlive the chassis.
    void insert(u32 slot, u32 moduleID, tLoggedRegisters& registers) { slots_[slot] = {moduleID, &registers, {}}; }
    std::vector<u8>& eeprom(u32 slot, u32 address);

    u32 moduleIDReads = 0;
    const std::vector<tEEPROMAccess>& eepromLog() const { return eepromLog_; }
    // The address records the chassis was given, in order.
    const std::vector<nQVTOLM100::tAddress>& addresses() const { return addresses_; }

    i32 readRegister(const nQVTOLM100::tAddress& address, u32& value) override;
    i32 writeRegister(const nQVTOLM100::tAddress& address, u32 value) override;
    i32 readModuleID(const nQVTOLM100::tAddress& address, u32& id) override;
    i32 readEEPROM(const nQVTOLM100::tAddress& address, u32 offset, u8& byte) override;
    i32 writeEEPROM(const nQVTOLM100::tAddress& address, u32 offset, u8 byte) override;

private:
    struct tSlot {
        u32 moduleID = 0;
        tLoggedRegisters* registers = nullptr;
        std::map<u32, std::vector<u8>> eeproms;
    };
    tSlot* slotOf(const nQVTOLM100::tAddress& address);

    std::map<u32, tSlot> slots_;
    std::vector<tEEPROMAccess> eepromLog_;
    std::vector<nQVTOLM100::tAddress> addresses_;
};

}  // namespace nQVHost
