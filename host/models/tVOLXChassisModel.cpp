/*
 * Answers chassis requests from a map of slots and logs what it was asked. The register, module-id
 * and EEPROM calls find their slot through slotOf, which also records the address. They return 0
 * even for an empty slot, whose reads give all ones and whose writes are dropped.
 */
#include "host/models/tVOLXChassisModel.h"

namespace nQVHost {
namespace {

// What the chassis answers for an empty slot.
constexpr u32 kEmpty = 0xFFFFFFFF;

}  // namespace

// The address is recorded before the lookup, so requests to empty slots are logged too.
tVOLXChassisModel::tSlot* tVOLXChassisModel::slotOf(const nQVTOLM100::tAddress& address)
{
    addresses_.push_back(address);
    auto found = slots_.find(address.slot);
    return found == slots_.end() ? nullptr : &found->second;
}

// Contents are created as erased bytes on first use. Map entries do not move, so the reference
// stays valid when other slots or EEPROMs are added.
std::vector<u8>& tVOLXChassisModel::eeprom(u32 slot, u32 address)
{
    std::vector<u8>& bytes = slots_[slot].eeproms[address];
    if (bytes.empty()) bytes.assign(kEEPROMBytes, 0xFF);
    return bytes;
}

i32 tVOLXChassisModel::readRegister(const nQVTOLM100::tAddress& address, u32& value)
{
    tSlot* slot = slotOf(address);
    value = slot == nullptr ? kEmpty : slot->registers->read(address.address);
    return 0;
}

i32 tVOLXChassisModel::writeRegister(const nQVTOLM100::tAddress& address, u32 value)
{
    if (tSlot* slot = slotOf(address)) slot->registers->write(address.address, value);
    return 0;
}

i32 tVOLXChassisModel::readModuleID(const nQVTOLM100::tAddress& address, u32& id)
{
    ++moduleIDReads;
    tSlot* slot = slotOf(address);
    // All ones wins over the other-module fault when both are set.
    if (slot == nullptr || slot->registers->faults.readsAllOnes)
        id = kEmpty;
    else
        id = slot->registers->faults.otherModule ? kOtherModuleID : slot->moduleID;
    return 0;
}

i32 tVOLXChassisModel::readEEPROM(const nQVTOLM100::tAddress& address, u32 offset, u8& byte)
{
    tSlot* slot = slotOf(address);
    byte = slot == nullptr || offset >= kEEPROMBytes ? 0xFF : eeprom(address.slot, address.address)[offset];
    eepromLog_.push_back({false, address.slot, address.address, offset, byte});
    return 0;
}

i32 tVOLXChassisModel::writeEEPROM(const nQVTOLM100::tAddress& address, u32 offset, u8 byte)
{
    tSlot* slot = slotOf(address);
    // Logged before the check, so a write that is dropped for its slot or offset still appears.
    eepromLog_.push_back({true, address.slot, address.address, offset, byte});
    if (slot != nullptr && offset < kEEPROMBytes) eeprom(address.slot, address.address)[offset] = byte;
    return 0;
}

}  // namespace nQVHost
